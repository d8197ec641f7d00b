#!/usr/bin/python3
"""Writes the inverse-STFT reference vectors that the audio unit tests compare against.

The reference is computed independently of the C++ code: numpy's inverse real FFT of each
frame, a periodic Hann window centred in the FFT size, overlap-add, division by the summed
squared window and, when centred, removal of n_fft // 2 samples at both ends.

    /usr/bin/python3 tools/models/istft_reference.py --out core/domain/audio/testdata/istft_reference.json
"""
import argparse
import json

import numpy as np

# (name, n_fft, hop_length, frames, window length or None, centred)
CASES = [
    ("centred_16_4", 16, 4, 7, None, True),
    ("short_window_uncentred", 12, 3, 5, 8, False),
    ("hop_above_window", 8, 10, 3, None, True),
]


def reference(real, imag, n_fft, hop, win_length, center):
    bins, frames = real.shape
    w = n_fft if win_length is None else win_length
    window = 0.5 - 0.5 * np.cos(2.0 * np.pi * np.arange(w) / w)
    padded = np.zeros(n_fft)
    offset = (n_fft - w) // 2
    padded[offset:offset + w] = window
    length = n_fft + hop * max(frames - 1, 0)
    signal = np.zeros(length)
    envelope = np.zeros(length)
    spectrum = real.astype(np.float64) + 1j * imag.astype(np.float64)
    for f in range(frames):
        frame = np.fft.irfft(spectrum[:, f], n=n_fft)
        signal[f * hop:f * hop + n_fft] += frame * padded
        envelope[f * hop:f * hop + n_fft] += padded * padded
    signal /= np.maximum(envelope, 1e-11)
    if center:
        trim = n_fft // 2
        signal = signal[trim:length - trim]
    return signal


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    rng = np.random.default_rng(20240611)
    cases = []
    for name, n_fft, hop, frames, win_length, center in CASES:
        bins = n_fft // 2 + 1
        real = rng.uniform(-1.0, 1.0, (bins, frames)).astype(np.float32)
        imag = rng.uniform(-1.0, 1.0, (bins, frames)).astype(np.float32)
        samples = reference(real, imag, n_fft, hop, win_length, center)
        cases.append({
            "name": name,
            "n_fft": n_fft,
            "hop_length": hop,
            "bins": bins,
            "frames": frames,
            "win_length": win_length,
            "center": center,
            # Bin-major, as a [1, bins, frames] tensor lays them out.
            "real": [float(x) for x in real.reshape(-1)],
            "imag": [float(x) for x in imag.reshape(-1)],
            "samples": [float(x) for x in samples],
        })
    with open(args.out, "w", encoding="utf-8") as out:
        json.dump({"cases": cases}, out, indent=1)
        out.write("\n")


if __name__ == "__main__":
    main()
