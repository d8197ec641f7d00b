/*
 * Writes both manifest kinds as pretty JSON through json::Writer and reads them back with the
 * generic json::parse, driven by each record's Fields table. The writers and the Fields tables
 * list the same members in the same sequence. That sequence decides which missing member is
 * reported first and where each element goes when a manifest is given as an array. The two kinds
 * share their leading members through one template writer. After those members the full manifest
 * has two file records and an ort record, while the acoustic-only one has a full vocoder reference
 * and no ort.
 */
#include "core/domain/obnd/manifest.hpp"

#include <utility>

namespace orvane::obnd {

namespace {

// The shared header members of both manifest kinds, format to vocab_hash.
template <class M>
void write_contract_members(json::Writer& out, const M& m) {
  // Works for either manifest kind because both declare these eight members under the same names.
  // The order matches the first eight entries of each Fields table.
  out.member("format", std::string_view(m.format))
      .member("arch", std::string_view(m.arch))
      .member("sample_rate", m.sample_rate)
      .member("n_mels", m.n_mels)
      .member("n_fft", m.n_fft)
      .member("hop_length", m.hop_length)
      .member("vocab_version", std::string_view(m.vocab_version))
      .member("vocab_hash", std::string_view(m.vocab_hash));
}

}  // namespace

void write_bundle_file_json(json::Writer& out, const BundleFile& file) {
  // Writes the value only; the caller must already have written its key or be at a value position.
  out.begin_object().member("file", std::string_view(file.file)).member("sha256", std::string_view(file.sha256)).end_object();
}

void write_ort_ref_json(json::Writer& out, const OrtRef& ort) {
  out.begin_object().member("tested", std::string_view(ort.tested)).member("mode", std::string_view(ort.mode)).end_object();
}

// The key is always written, with null standing for an absent hash. The reader's optional mel_hash
// turns null back into nullopt, so both states round-trip.
void write_mel_hash_json_field(json::Writer& out, const std::optional<std::string>& mel_hash) {
  out.key("mel_hash");
  if (mel_hash) {
    out.value(std::string_view(*mel_hash));
  } else {
    out.null();
  }
}

void write_vocoder_ref_json(json::Writer& out, const VocoderRef& vocoder) {
  out.begin_object()
      .member("id", std::string_view(vocoder.id))
      .member("sha256", std::string_view(vocoder.sha256))
      .member("sample_rate", vocoder.sample_rate)
      .member("n_mels", vocoder.n_mels)
      .member("n_fft", vocoder.n_fft)
      .member("hop_length", vocoder.hop_length);
  // The object stays open after hop_length so that mel_hash becomes its last member.
  write_mel_hash_json_field(out, vocoder.mel_hash);
  out.end_object();
}

void write_frontend_json_field(json::Writer& out, const FrontendFiles& frontend) {
  out.key("frontend").begin_object();
  // FrontendFiles is a std::map, so keys come out in byte-wise order; an empty map is written as
  // {}.
  for (const auto& [key, file] : frontend) {
    out.key(key);
    write_bundle_file_json(out, file);
  }
  out.end_object();
}

void write_vocoder_ref_json_field(json::Writer& out, const VocoderRef& vocoder) {
  out.key("vocoder");
  write_vocoder_ref_json(out, vocoder);
}

void write_ort_ref_json_field(json::Writer& out, const OrtRef& ort) {
  out.key("ort");
  write_ort_ref_json(out, ort);
}

// Member order is the contract members, acoustic, vocoder, ort, license, then frontend, the same
// order as Record<ObndManifest>::fields().
std::string write_obnd_manifest_json(const ObndManifest& manifest) {
  json::Writer out(json::Style::pretty);
  out.begin_object();
  write_contract_members(out, manifest);
  out.key("acoustic");
  write_bundle_file_json(out, manifest.acoustic);
  out.key("vocoder");
  write_bundle_file_json(out, manifest.vocoder);
  write_ort_ref_json_field(out, manifest.ort);
  out.member("license", std::string_view(manifest.license));
  write_frontend_json_field(out, manifest.frontend);
  out.end_object();
  // Yields the finished text, with no trailing newline.
  return out.take();
}

// Unlike the full manifest, vocoder here is a full VocoderRef with its mel settings, and there is
// no ort member.
std::string write_oac_manifest_json(const OacManifest& manifest) {
  json::Writer out(json::Style::pretty);
  out.begin_object();
  write_contract_members(out, manifest);
  out.key("acoustic");
  write_bundle_file_json(out, manifest.acoustic);
  write_vocoder_ref_json_field(out, manifest.vocoder);
  out.member("license", std::string_view(manifest.license));
  write_frontend_json_field(out, manifest.frontend);
  out.end_object();
  return out.take();
}

// Each reader parses one whole document through the shared strict reader; error texts and
// positions come from there.
Result<ObndManifest> read_obnd_manifest_json(std::string_view text) { return json::parse<ObndManifest>(text); }
Result<OacManifest> read_oac_manifest_json(std::string_view text) { return json::parse<OacManifest>(text); }
Result<BundleFile> read_bundle_file_json(std::string_view text) { return json::parse<BundleFile>(text); }
Result<OrtRef> read_ort_ref_json(std::string_view text) { return json::parse<OrtRef>(text); }
Result<VocoderRef> read_vocoder_ref_json(std::string_view text) { return json::parse<VocoderRef>(text); }

}  // namespace orvane::obnd

namespace orvane::json {

using namespace orvane::obnd;

const Fields<BundleFile>& Record<BundleFile>::fields() {
  // A function-local static, built once on first use. The order of entries is the positional order
  // for the array form.
  static const Fields<BundleFile> f{required("file", &BundleFile::file), required("sha256", &BundleFile::sha256)};
  return f;
}

const Fields<OrtRef>& Record<OrtRef>::fields() {
  static const Fields<OrtRef> f{required("tested", &OrtRef::tested), required("mode", &OrtRef::mode)};
  return f;
}

const Fields<VocoderRef>& Record<VocoderRef>::fields() {
  // mel_hash is optional, so an array of six elements, or an object without mel_hash, still reads.
  static const Fields<VocoderRef> f{
      required("id", &VocoderRef::id),
      required("sha256", &VocoderRef::sha256),
      required("sample_rate", &VocoderRef::sample_rate),
      required("n_mels", &VocoderRef::n_mels),
      required("n_fft", &VocoderRef::n_fft),
      required("hop_length", &VocoderRef::hop_length),
      optional("mel_hash", &VocoderRef::mel_hash)};
  return f;
}

const Fields<ObndManifest>& Record<ObndManifest>::fields() {
  // frontend is defaulted, so a missing member gives an empty map, while an explicit null is a
  // type error. Twelve leading elements make a valid array form even though the record has
  // thirteen.
  static const Fields<ObndManifest> f{
      required("format", &ObndManifest::format),
      required("arch", &ObndManifest::arch),
      required("sample_rate", &ObndManifest::sample_rate),
      required("n_mels", &ObndManifest::n_mels),
      required("n_fft", &ObndManifest::n_fft),
      required("hop_length", &ObndManifest::hop_length),
      required("vocab_version", &ObndManifest::vocab_version),
      required("vocab_hash", &ObndManifest::vocab_hash),
      required("acoustic", &ObndManifest::acoustic),
      required("vocoder", &ObndManifest::vocoder),
      required("ort", &ObndManifest::ort),
      required("license", &ObndManifest::license),
      defaulted("frontend", &ObndManifest::frontend)};
  return f;
}

const Fields<OacManifest>& Record<OacManifest>::fields() {
  // There is no ort entry, so an ort member in an acoustic-only manifest is skipped like any
  // unknown key.
  static const Fields<OacManifest> f{
      required("format", &OacManifest::format),
      required("arch", &OacManifest::arch),
      required("sample_rate", &OacManifest::sample_rate),
      required("n_mels", &OacManifest::n_mels),
      required("n_fft", &OacManifest::n_fft),
      required("hop_length", &OacManifest::hop_length),
      required("vocab_version", &OacManifest::vocab_version),
      required("vocab_hash", &OacManifest::vocab_hash),
      required("acoustic", &OacManifest::acoustic),
      required("vocoder", &OacManifest::vocoder),
      required("license", &OacManifest::license),
      defaulted("frontend", &OacManifest::frontend)};
  return f;
}

}  // namespace orvane::json
