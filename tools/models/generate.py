#!/usr/bin/python3
"""Generates the test and demo models of Orvane into one folder.

    /usr/bin/python3 tools/models/generate.py --out build/models --vocab core/domain/text/resources/vocab.json

Written (paths relative to --out):
  acoustic.onnx, vocoder.onnx         the demo pair: small, audible, with slot durations
  no_timings/acoustic.onnx            the demo acoustic model without slot durations
  bench/acoustic.onnx, bench/vocoder.onnx
                                      random weights with the compute of a real voice
  broken/*.onnx, broken/index.json    one variant per contract or output error
  accepted/*.onnx, accepted/index.json
                                      unusual but valid variants that must load

Every file is the same, byte for byte, on every run.
"""
import argparse
import hashlib
import json
import os
import shutil
import sys

sys.dont_write_bytecode = True  # the build runs this from the source tree; leave it clean

import numpy as np
import onnx

import evaluate
from graph import DOUBLE, FLOAT, INT64, Graph, copy_model, set_metadata
from istft_reference import reference as reference_istft

SAMPLE_RATE = 24000
N_MELS = 100
N_FFT = 1024
HOP_LENGTH = 256
BINS = N_FFT // 2 + 1
ARCH = "v2_slot5"
VOCAB_LISTS = ("onset", "medial", "nucleus", "coda", "tone", "boundary", "punctuation")

# Frames (of HOP_LENGTH samples, about 10.7 ms) at speed 1.
LEAD_IN_FRAMES = 4
WORD_GAP_FRAMES = 2
PAUSE_FRAMES = {"COMMA": 12, "PERIOD": 20, "QUESTION": 20, "EXCLAMATION": 20, "OTHER": 6}
# Loudness of the five slots of a syllable: onset, medial, nucleus, coda, following gap.
SLOT_LEVELS = [0.55, 0.8, 1.0, 0.75, 0.0]
# Mel band m sounds at FFT bin 4 (m + 1): with a hop of a quarter of the FFT size every frame
# then meets the tone in the same phase, so consecutive frames add up instead of cancelling.
BIN_STEP = 4
TONE_AMPLITUDE = 0.18  # leaves room for the sharpening (alpha 1.5 about doubles a band)
HARMONIC_LEVEL = 0.4


def read_vocab(path):
    with open(path, encoding="utf-8") as handle:
        vocab = json.load(handle)
    canonical = json.dumps({name: vocab[name] for name in VOCAB_LISTS}, ensure_ascii=False, separators=(",", ":"))
    digest = hashlib.sha256(canonical.encode("utf-8")).hexdigest()
    if digest != vocab["hash"]:
        sys.exit(f"{path}: the stored hash {vocab['hash']} is not the canonical hash {digest}")
    return vocab


def audio_metadata(sample_rate=SAMPLE_RATE, n_mels=N_MELS, n_fft=N_FFT, hop_length=HOP_LENGTH):
    return {"sample_rate": str(sample_rate), "n_mels": str(n_mels), "n_fft": str(n_fft), "hop_length": str(hop_length)}


def acoustic_metadata(vocab):
    return {"arch": ARCH, "vocab_version": vocab["version"], "vocab_hash": vocab["hash"], **audio_metadata()}


# --- The acoustic models -------------------------------------------------------------------

def sound_tables(vocab):
    """Frames of the four sound slots per label, at speed 1."""
    onset = [0 if label == "NONE" else 3 + i % 3 for i, label in enumerate(vocab["onset"])]
    medial = [0 if label == "NONE" else 2 for label in vocab["medial"]]
    nucleus = [9 + 2 * (i % 4) for i in range(len(vocab["nucleus"]))]
    coda = [0 if label == "NONE" else 3 + i % 2 for i, label in enumerate(vocab["coda"])]
    return [("onset", onset), ("medial", medial), ("nucleus", nucleus), ("coda", coda)]


def acoustic_inputs(g, speed_type=FLOAT):
    features = g.input("features", INT64, [1, "tokens", 7])
    speed = g.input("speed", speed_type, [1])
    gate = g.input("gate", FLOAT, [1])
    return features, speed, gate


def timing(g, vocab, features, speed, gate):
    """The slot durations of the tokens and, for every frame, its token and loudness.

    Per token four sound slots from the ids, then a gap: a short word gap after every token
    plus a pause after punctuation while the gate is below 1. All slots divide by the speed,
    rounding up. T = the sum of all slots + 1, so the centred inverse STFT, which gives
    HOP_LENGTH × (T − 1) samples, covers every slot."""
    rows = g.op("Squeeze", features, g.const([0]))
    ids = {}
    for column, name in enumerate(VOCAB_LISTS):
        raw = g.op("Gather", rows, g.const(column), axis=1)
        ids[name] = g.op("Mod", raw, g.const(len(vocab[name])))  # any id stays inside its table

    def lookup(name, table):
        return g.op("Gather", g.const(table, np.float32), ids[name])

    pace = g.op("Max", speed, g.const([0.1], np.float32))

    def frames(value):
        return g.op("Cast", g.op("Ceil", g.op("Div", value, pace)), to=INT64)

    sound = [frames(lookup(name, table)) for name, table in sound_tables(vocab)]
    pausing = g.op("Cast", g.op("Less", gate, g.const([1.0], np.float32)), to=FLOAT)
    word_gap = [0 if label == "NONE" else WORD_GAP_FRAMES for label in vocab["boundary"]]
    pause = [PAUSE_FRAMES.get(label, 0) for label in vocab["punctuation"]]
    gap = frames(g.op("Add", lookup("boundary", word_gap), g.op("Mul", lookup("punctuation", pause), pausing)))

    sound_columns = [g.op("Unsqueeze", s, g.const([1])) for s in sound]
    gap_column = g.op("Unsqueeze", gap, g.const([1]))
    per_token = g.op("Concat", *sound_columns, gap_column, axis=1)
    lead = frames(g.const([LEAD_IN_FRAMES], np.float32))
    slots = g.op("Concat", lead, g.op("Reshape", per_token, g.const([-1])), axis=0)
    durations = g.op("ReduceSum", g.op("Concat", *sound_columns, axis=1), g.const([1]), keepdims=0)

    frame_count = g.op("Add", g.op("ReduceSum", slots, g.const([0]), keepdims=0), g.const(1))
    frame = g.op("Range", g.const(0), frame_count, g.const(1))
    ends = g.op("CumSum", slots, g.const(0))
    passed = g.op("LessOrEqual", g.op("Unsqueeze", ends, g.const([0])), g.op("Unsqueeze", frame, g.const([1])))
    slot = g.op("ReduceSum", g.op("Cast", passed, to=INT64), g.const([1]), keepdims=0)  # 0 = lead-in
    within = g.op("Max", g.op("Sub", slot, g.const(1)), g.const(0))
    last_token = g.op("Sub", g.op("Gather", g.op("Shape", rows), g.const(0)), g.const(1))
    token = g.op("Min", g.op("Div", within, g.const(5)), last_token)
    part = g.op("Mod", within, g.const(5))
    after_lead = g.op("Cast", g.op("Greater", slot, g.const(0)), to=FLOAT)
    before_tail = g.op("Cast", g.op("Less", slot, g.op("Shape", slots)), to=FLOAT)
    level = g.op("Mul", g.op("Gather", g.const(SLOT_LEVELS, np.float32), part), g.op("Mul", after_lead, before_tail))
    return {"ids": ids, "slots": slots, "durations": durations, "token": token, "level": level}


def demo_acoustic(vocab, with_timings=True):
    """Each syllable is a tone (with one harmonic) whose mel band follows its ids."""
    g = Graph("orvane_demo_acoustic")
    features, speed, gate = acoustic_inputs(g)
    t = timing(g, vocab, features, speed, gate)
    ids = t["ids"]
    mix = g.op("Add", g.op("Add", g.op("Mul", ids["tone"], g.const(2)), ids["nucleus"]), ids["onset"])
    band = g.op("Add", g.op("Mod", mix, g.const(8)), g.const(1))
    frame_band = g.op("Unsqueeze", g.op("Gather", band, t["token"]), g.const([1]))
    all_bands = g.const(np.arange(N_MELS).reshape(1, N_MELS))
    fundamental = g.op("Cast", g.op("Equal", frame_band, all_bands), to=FLOAT)
    overtone_band = g.op("Add", g.op("Mul", frame_band, g.const(2)), g.const(1))
    overtone = g.op("Cast", g.op("Equal", overtone_band, all_bands), to=FLOAT)
    timbre = g.op("Add", fundamental, g.op("Mul", overtone, g.const(HARMONIC_LEVEL, np.float32)))
    mel = g.op("Mul", timbre, g.op("Unsqueeze", t["level"], g.const([1])))
    g.output(g.op("Unsqueeze", mel, g.const([0])), "mel", FLOAT, [1, "frames", N_MELS])
    if with_timings:
        g.output(t["slots"], "slot_durations", INT64, ["slots"])
        g.output(g.op("Unsqueeze", t["durations"], g.const([0])), "durations", INT64, [1, "tokens"])
    return g.model(acoustic_metadata(vocab))


def conv_stack(g, rng, x, channels, kernel):
    """1-D convolutions over frames with tanh between them; x is [1, channels[0], T]."""
    for layer, (c_in, c_out) in enumerate(zip(channels, channels[1:])):
        weight = rng.standard_normal((c_out, c_in, kernel), dtype=np.float32) / np.float32(np.sqrt(c_in * kernel))
        bias = np.zeros(c_out, dtype=np.float32)
        x = g.op("Conv", x, g.const(weight, np.float32), g.const(bias, np.float32),
                 kernel_shape=[kernel], pads=[kernel // 2, kernel // 2])
        if layer < len(channels) - 2:
            x = g.op("Tanh", x)
    return x


def bench_acoustic(vocab, rng):
    """Embeddings of the seven ids, spread over the frames by the slot durations, then a
    stack of convolutions (about 4.9 million weights) to the mel bands."""
    width = 256
    g = Graph("orvane_bench_acoustic")
    features, speed, gate = acoustic_inputs(g)
    t = timing(g, vocab, features, speed, gate)
    hidden = None
    for name in VOCAB_LISTS:
        table = rng.standard_normal((len(vocab[name]), width), dtype=np.float32)
        embedded = g.op("Gather", g.const(table, np.float32), t["ids"][name])
        hidden = embedded if hidden is None else g.op("Add", hidden, embedded)
    per_frame = g.op("Mul", g.op("Gather", hidden, t["token"]), g.op("Unsqueeze", t["level"], g.const([1])))
    x = g.op("Unsqueeze", g.op("Transpose", per_frame, perm=[1, 0]), g.const([0]))
    x = conv_stack(g, rng, x, [width, 512, 512, 512, 512, N_MELS], 5)
    g.output(g.op("Transpose", x, perm=[0, 2, 1]), "mel", FLOAT, [1, "frames", N_MELS])
    g.output(t["slots"], "slot_durations", INT64, ["slots"])
    return g.model(acoustic_metadata(vocab))


# --- The vocoders --------------------------------------------------------------------------

def demo_vocoder():
    """Mel band m becomes a tone at FFT bin 4 (m + 1) with a fixed phase per band."""
    g = Graph("orvane_demo_vocoder")
    mel = g.input("mel", FLOAT, [1, "frames", N_MELS])
    bands = np.arange(N_MELS)
    gain = TONE_AMPLITUDE * N_FFT / 2  # an inverse FFT of amplitude A at bin k gives 2A/N cos(...)
    phase = 0.7 * bands
    weights_real = np.zeros((N_MELS, BINS), dtype=np.float32)
    weights_imag = np.zeros((N_MELS, BINS), dtype=np.float32)
    weights_real[bands, BIN_STEP * (bands + 1)] = gain * np.cos(phase)
    weights_imag[bands, BIN_STEP * (bands + 1)] = gain * np.sin(phase)
    excited = g.op("Relu", mel)  # sharpening leaves small negative rims beside each band
    for name, weights in (("spec_real", weights_real), ("spec_imag", weights_imag)):
        spectrum = g.op("Transpose", g.op("MatMul", excited, g.const(weights, np.float32)), perm=[0, 2, 1])
        g.output(spectrum, name, FLOAT, [1, BINS, "frames"])
    return g.model(audio_metadata())


def bench_vocoder(rng):
    """A stack of 1-D convolutions (about 9.5 million weights) from the mel bands to both
    halves of the spectrum."""
    g = Graph("orvane_bench_vocoder")
    mel = g.input("mel", FLOAT, [1, "frames", N_MELS])
    x = g.op("Transpose", mel, perm=[0, 2, 1])
    x = conv_stack(g, rng, x, [N_MELS, 512, 512, 512, 512, 2 * BINS], 7)
    for index, name in enumerate(("spec_real", "spec_imag")):
        start, end = g.const([index * BINS]), g.const([(index + 1) * BINS])
        g.output(g.op("Slice", x, start, end, g.const([1])), name, FLOAT, [1, BINS, "frames"])
    return g.model(audio_metadata())


# --- Broken and unusual variants -----------------------------------------------------------

def with_metadata(model, **changes):
    """A copy with metadata keys changed; a value of None removes the key."""
    out = copy_model(model)
    metadata = {p.key: p.value for p in model.metadata_props}
    for key, value in changes.items():
        if value is None:
            metadata.pop(key, None)
        else:
            metadata[key] = value
    set_metadata(out, metadata)
    return out


def renamed(model, old, new):
    """A copy with one graph input or output renamed, and every use of it."""
    out = copy_model(model)
    for value in list(out.graph.input) + list(out.graph.output):
        if value.name == old:
            value.name = new
    for node in out.graph.node:
        node.input[:] = [new if name == old else name for name in node.input]
        node.output[:] = [new if name == old else name for name in node.output]
    return out


def reordered_outputs(model, names):
    out = copy_model(model)
    by_name = {value.name: value for value in model.graph.output}
    del out.graph.output[:]
    out.graph.output.extend(by_name[name] for name in names)
    return out


NUMPY_OF = {FLOAT: np.float32, DOUBLE: np.float64, INT64: np.int64}


def constant_model(name, inputs, outputs, metadata):
    """A model whose outputs are fixed tensors whatever its inputs: `inputs` is a list of
    (name, type, shape), `outputs` of (name, type, array)."""
    g = Graph(name)
    for input_name, elem_type, shape in inputs:
        g.input(input_name, elem_type, shape)
    for output_name, elem_type, array in outputs:
        value = g.const(array, NUMPY_OF[elem_type])
        g.output(value, output_name, elem_type, list(np.shape(array)))
    return g.model(metadata)


def constant_acoustic(vocab, name, mel=None, mel_type=FLOAT, slots_type=INT64, durations_type=INT64,
                      speed_type=FLOAT):
    mel = np.full((1, 4, N_MELS), 0.5) if mel is None else mel
    inputs = [("features", INT64, [1, "tokens", 7]), ("speed", speed_type, [1]), ("gate", FLOAT, [1])]
    outputs = [("mel", mel_type, mel), ("slot_durations", slots_type, np.ones(6)),
               ("durations", durations_type, np.ones((1, 1)))]
    return constant_model(name, inputs, outputs, acoustic_metadata(vocab))


def constant_vocoder(name, real_shape, imag_shape=None, real_type=FLOAT, imag_type=FLOAT, mel_type=FLOAT,
                     **metadata):
    imag_shape = real_shape if imag_shape is None else imag_shape
    outputs = [("spec_real", real_type, np.full(real_shape, 0.5)), ("spec_imag", imag_type, np.zeros(imag_shape))]
    return constant_model(name, [("mel", mel_type, [1, "frames", N_MELS])], outputs,
                          {**audio_metadata(), **metadata})


def variants(vocab, acoustic, vocoder):
    """(folder, name, acoustic model or None for the demo one, vocoder model or None,
    expectation) for every variant."""
    good_hash = vocab["hash"]
    load = lambda message: {"fails_at": "load", "message": message}
    run = lambda message: {"fails_at": "synthesis", "message": message}
    run_prefix = lambda prefix: {"fails_at": "synthesis", "message_prefix": prefix}
    arch = lambda shown: load(f"model acoustic arch={shown}, yêu cầu v2_slot5")
    fft_missing = load("vocoder thiếu metadata n_fft")
    hop_missing = load("vocoder thiếu metadata hop_length")
    spec_missing = load("vocoder thiếu spec_real/spec_imag")
    no_sample_rate = with_metadata(acoustic, sample_rate=None)
    out = [
        # Metadata of the acoustic model.
        ("broken", "acoustic_arch_missing", with_metadata(acoustic, arch=None), None, arch("None")),
        ("broken", "acoustic_arch_capital", with_metadata(acoustic, arch="V2_slot5"), None,
         arch('Some("V2_slot5")')),
        ("broken", "acoustic_arch_trailing_blank", with_metadata(acoustic, arch="v2_slot5 "), None,
         arch('Some("v2_slot5 ")')),
        ("broken", "acoustic_arch_quote_backslash_newline", with_metadata(acoustic, arch='v2"slot\\5\n'), None,
         arch('Some("v2\\"slot\\\\5\\n")')),
        ("broken", "acoustic_no_metadata", with_metadata(acoustic, **{k: None for k in acoustic_metadata(vocab)}),
         None, arch("None")),
        ("broken", "acoustic_vocab_hash_missing", with_metadata(acoustic, vocab_hash=None), None,
         load("model acoustic thiếu vocab_hash; từ chối ở production")),
        ("broken", "acoustic_vocab_hash_uppercase", with_metadata(acoustic, vocab_hash=good_hash.upper()), None,
         load(f"vocab_hash ONNX không khớp: {good_hash.upper()} vs {good_hash}")),
        ("broken", "acoustic_vocab_hash_other", with_metadata(acoustic, vocab_hash="0" * 64), None,
         load(f"vocab_hash ONNX không khớp: {'0' * 64} vs {good_hash}")),
        ("broken", "acoustic_sample_rate_22050", with_metadata(acoustic, sample_rate="22050"), None,
         load("sample_rate acoustic/vocoder khác nhau: 22050 vs 24000")),
        ("broken", "acoustic_n_mels_80", with_metadata(acoustic, n_mels="80"), None,
         load("n_mels acoustic/vocoder khác nhau")),
        # Metadata of the vocoder.
        ("broken", "vocoder_sample_rate_16000", no_sample_rate, with_metadata(vocoder, sample_rate="16000"),
         load("sample_rate acoustic/vocoder khác nhau: 24000 vs 16000")),
        ("broken", "vocoder_n_mels_absent_acoustic_80", with_metadata(acoustic, n_mels="80"),
         with_metadata(vocoder, n_mels=None), load("n_mels acoustic/vocoder khác nhau")),
        ("broken", "vocoder_n_fft_missing", None, with_metadata(vocoder, n_fft=None), fft_missing),
        ("broken", "vocoder_n_fft_abc", None, with_metadata(vocoder, n_fft="abc"), fft_missing),
        ("broken", "vocoder_n_fft_negative", None, with_metadata(vocoder, n_fft="-1024"), fft_missing),
        ("broken", "vocoder_n_fft_decimal", None, with_metadata(vocoder, n_fft="1024.0"), fft_missing),
        ("broken", "vocoder_n_fft_exponent", None, with_metadata(vocoder, n_fft="1e3"), fft_missing),
        ("broken", "vocoder_n_fft_empty", None, with_metadata(vocoder, n_fft=""), fft_missing),
        ("broken", "vocoder_n_fft_sign_only", None, with_metadata(vocoder, n_fft="+"), fft_missing),
        ("broken", "vocoder_n_fft_overflow", None, with_metadata(vocoder, n_fft="18446744073709551616"),
         fft_missing),
        ("broken", "vocoder_hop_length_missing", None, with_metadata(vocoder, hop_length=None), hop_missing),
        ("broken", "vocoder_hop_length_leading_blank", None, with_metadata(vocoder, hop_length=" 256"),
         hop_missing),
        # Inputs and outputs checked at load time.
        ("broken", "acoustic_input_tokens", renamed(acoustic, "features", "tokens"), None,
         load('input đầu tiên phải là features, nhận ["tokens", "speed", "gate"]')),
        ("broken", "acoustic_no_inputs",
         constant_model("no_inputs", [], [("mel", FLOAT, np.zeros((1, 4, N_MELS)))], acoustic_metadata(vocab)),
         None, load("input đầu tiên phải là features, nhận []")),
        ("broken", "acoustic_no_mel", renamed(acoustic, "mel", "mels"), None,
         load("model acoustic thiếu output mel")),
        ("broken", "vocoder_no_spec_imag", None, renamed(vocoder, "spec_imag", "spec_imaginary"), spec_missing),
        ("broken", "vocoder_no_spec_real", None, renamed(vocoder, "spec_real", "real"), spec_missing),
        # Outputs checked while synthesizing.
        ("broken", "acoustic_speed_int64", constant_acoustic(vocab, "speed_int64", speed_type=INT64), None,
         run_prefix("chạy acoustic: ")),
        ("broken", "acoustic_mel_float64", constant_acoustic(vocab, "mel_float64", mel_type=DOUBLE), None,
         run_prefix("đọc mel: ")),
        ("broken", "acoustic_mel_rank2", constant_acoustic(vocab, "mel_rank2", mel=np.zeros((4, N_MELS))), None,
         run(f"mel shape lạ: [4, {N_MELS}]")),
        ("broken", "acoustic_mel_batch2", constant_acoustic(vocab, "mel_batch2", mel=np.zeros((2, 4, N_MELS))),
         None, run(f"mel shape lạ: [2, 4, {N_MELS}]")),
        ("broken", "acoustic_slot_durations_float", constant_acoustic(vocab, "slots_float", slots_type=FLOAT),
         None, run_prefix("đọc slot_durations: ")),
        ("broken", "acoustic_durations_float", constant_acoustic(vocab, "durations_float", durations_type=FLOAT),
         None, run_prefix("đọc durations: ")),
        ("broken", "vocoder_mel_int64", None, constant_vocoder("mel_int64", (1, BINS, 4), mel_type=INT64),
         run_prefix("chạy vocoder: ")),
        ("broken", "vocoder_spec_real_int64", None, constant_vocoder("real_int64", (1, BINS, 4), real_type=INT64),
         run_prefix("đọc spec_real: ")),
        ("broken", "vocoder_spec_imag_float64", None,
         constant_vocoder("imag_float64", (1, BINS, 4), imag_type=DOUBLE), run_prefix("đọc spec_imag: ")),
        ("broken", "vocoder_spec_frames_differ", None, constant_vocoder("frames_differ", (1, BINS, 80),
                                                                        (1, BINS, 79)),
         run(f"spec shape lạ: [1, {BINS}, 80] / [1, {BINS}, 79]")),
        ("broken", "vocoder_spec_rank2", None, constant_vocoder("rank2", (BINS, 80)),
         run(f"spec shape lạ: [{BINS}, 80] / [{BINS}, 80]")),
        ("broken", "vocoder_spec_batch2", None, constant_vocoder("batch2", (2, BINS, 4)),
         run(f"spec shape lạ: [2, {BINS}, 4] / [2, {BINS}, 4]")),
        ("broken", "vocoder_spec_512_bins", None, constant_vocoder("bins512", (1, 512, 4)),
         run("iSTFT: bins 512 != n_fft/2+1")),
        ("broken", "vocoder_n_fft_512", None, with_metadata(vocoder, n_fft="512"),
         run(f"iSTFT: bins {BINS} != n_fft/2+1")),
        ("broken", "vocoder_n_fft_zero", None, constant_vocoder("n_fft_zero", (1, 1, 4), n_fft="0"),
         run("iSTFT: n_fft phải lớn hơn 0")),
        ("broken", "vocoder_hop_length_zero", None, with_metadata(vocoder, hop_length="0"),
         run("iSTFT: hop_length phải lớn hơn 0")),
        ("broken", "vocoder_hop_length_huge", None, with_metadata(vocoder, hop_length="18446744073709551615"),
         run("iSTFT: độ dài tín hiệu vượt giới hạn")),
        # Unusual but valid.
        ("accepted", "acoustic_sample_rate_plus", with_metadata(acoustic, sample_rate="+24000"), None, {}),
        ("accepted", "acoustic_sample_rate_decimal", with_metadata(acoustic, sample_rate="24000.0"), None, {}),
        ("accepted", "acoustic_sample_rate_too_large", with_metadata(acoustic, sample_rate="4294967296"), None, {}),
        ("accepted", "acoustic_sample_rate_leading_zeros", with_metadata(acoustic, sample_rate="0024000"), None,
         {}),
        ("accepted", "acoustic_own_fft_numbers", with_metadata(acoustic, n_fft="2048", hop_length="512"), None,
         {"note": "the vocoder's n_fft 1024 and hop_length 256 are used"}),
        ("accepted", "acoustic_vocab_version_missing", with_metadata(acoustic, vocab_version=None), None,
         {"note": "ModelInfo.vocab_version is empty"}),
        ("accepted", "audio_numbers_absent", with_metadata(acoustic, sample_rate=None, n_mels=None),
         with_metadata(vocoder, sample_rate=None, n_mels=None),
         {"note": "sample_rate 24000 and n_mels 100 by default"}),
        ("accepted", "acoustic_durations_first",
         reordered_outputs(acoustic, ["durations", "mel", "slot_durations"]), None, {}),
        ("accepted", "vocoder_outputs_swapped", None, reordered_outputs(vocoder, ["spec_imag", "spec_real"]), {}),
    ]
    return out


# --- Writing and checking ------------------------------------------------------------------

def write_bytes(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    temporary = path + ".tmp"
    with open(temporary, "wb") as handle:
        handle.write(data)
    os.replace(temporary, path)


def write_model(root, relative, model):
    path = os.path.join(root, relative)
    write_bytes(path, model.SerializeToString())
    onnx.checker.check_model(path, full_check=True)
    return path


def write_index(root, folder, entries):
    text = json.dumps({"variants": entries}, ensure_ascii=False, indent=1, sort_keys=True) + "\n"
    write_bytes(os.path.join(root, folder, "index.json"), text.encode("utf-8"))


def sample_features(vocab):
    """Rows of « xin chào, bạn ơi. » (onset, medial, nucleus, coda, tone, boundary, punctuation)."""
    def row(onset, nucleus, coda, tone, boundary, punctuation):
        return [vocab["onset"].index(onset), 0, vocab["nucleus"].index(nucleus), vocab["coda"].index(coda),
                vocab["tone"].index(tone), vocab["boundary"].index(boundary),
                vocab["punctuation"].index(punctuation)]
    return np.array([[row("X", "I", "N", "NGANG", "WORD", "NONE"),
                      row("CH", "A", "W", "HUYEN", "PHRASE", "COMMA"),
                      row("B", "A", "N", "NANG", "WORD", "NONE"),
                      row("NONE", "Ơ", "J", "NGANG", "SENTENCE", "PERIOD")]], dtype=np.int64)


def check_demo(acoustic, vocoder, no_timings, vocab):
    """Runs the demo pair on a short sentence: shapes, slot layout, speed and gate effects,
    and an audible, unclipped signal."""
    features = sample_features(vocab)
    tokens = features.shape[1]

    def acoustic_run(model, speed, gate):
        return evaluate.run(model, {"features": features, "speed": np.array([speed], np.float32),
                                    "gate": np.array([gate], np.float32)})

    out = acoustic_run(acoustic, 1.0, 0.5)
    slots, mel = out["slot_durations"], out["mel"]
    assert slots.dtype == np.int64 and slots.shape == (1 + 5 * tokens,), slots.shape
    assert mel.dtype == np.float32 and mel.shape == (1, int(slots.sum()) + 1, N_MELS), mel.shape
    assert out["durations"].shape == (1, tokens)
    assert slots[5 * 2] > slots[5 * 1], "the comma pauses longer than a word gap"
    faster = acoustic_run(acoustic, 2.0, 0.5)["slot_durations"]
    assert faster.sum() < slots.sum()
    fixed = acoustic_run(acoustic, 1.0, 1.01)["slot_durations"]
    assert fixed[5 * 2] < slots[5 * 2], "gate above 1 drops the punctuation pauses"
    assert set(acoustic_run(no_timings, 1.0, 0.5)) == {"mel"}

    spectrum = evaluate.run(vocoder, {"mel": mel})
    frames = mel.shape[1]
    assert spectrum["spec_real"].shape == (1, BINS, frames) == spectrum["spec_imag"].shape
    samples = reference_istft(spectrum["spec_real"][0], spectrum["spec_imag"][0], N_FFT, HOP_LENGTH, None, True)
    assert len(samples) == HOP_LENGTH * (frames - 1)
    peak = np.abs(samples).max()
    assert 0.1 < peak < 1.0, peak


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--vocab", required=True)
    args = parser.parse_args()
    vocab = read_vocab(args.vocab)
    root = args.out

    acoustic = demo_acoustic(vocab)
    vocoder = demo_vocoder()
    no_timings = demo_acoustic(vocab, with_timings=False)
    check_demo(acoustic, vocoder, no_timings, vocab)
    write_model(root, "acoustic.onnx", acoustic)
    write_model(root, "vocoder.onnx", vocoder)
    write_model(root, "no_timings/acoustic.onnx", no_timings)

    rng = np.random.default_rng(1729)
    write_model(root, "bench/acoustic.onnx", bench_acoustic(vocab, rng))
    write_model(root, "bench/vocoder.onnx", bench_vocoder(rng))

    indexes = {"broken": {}, "accepted": {}}
    for folder in indexes:  # no variant of an earlier run outlives its index entry
        shutil.rmtree(os.path.join(root, folder), ignore_errors=True)
    for folder, name, broken_acoustic, broken_vocoder, expectation in variants(vocab, acoustic, vocoder):
        entry = {"acoustic": "acoustic.onnx", "vocoder": "vocoder.onnx", "fails_at": None}
        if broken_acoustic is not None:
            entry["acoustic"] = f"{folder}/{name}.acoustic.onnx"
            write_model(root, entry["acoustic"], broken_acoustic)
        if broken_vocoder is not None:
            entry["vocoder"] = f"{folder}/{name}.vocoder.onnx"
            write_model(root, entry["vocoder"], broken_vocoder)
        entry.update(expectation)
        indexes[folder][name] = entry
    for folder, entries in indexes.items():
        write_index(root, folder, entries)


if __name__ == "__main__":
    main()
