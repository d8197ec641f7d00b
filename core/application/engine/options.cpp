#include "core/application/engine/options.hpp"

#include <limits>
#include <utility>

#include "core/domain/text/chunking.hpp"
#include "core/domain/text/clean.hpp"

namespace orvane::engine {

namespace {

// One copy for the process: the built-in vocabulary never changes once checked.
const text::Vocabulary& vocabulary() {
  static const text::Vocabulary builtin = text::builtin_vocabulary();
  return builtin;
}

}  // namespace

SynthOptions SynthOptions::defaults() {
  SynthOptions options;
  options.frontend = text::TextFrontend::create(text::Dialect::north);
  return options;
}

Result<std::vector<std::string>> split_text_into_chunks(std::string_view text, const SynthOptions& options) {
  // The errors the chunkers give for the text itself, before it is read: a phrase is never
  // shorter than one character, so with fixed pauses 0 fails for any text that is not blank.
  const bool blank = text::strip_whitespace(text).empty();
  if (options.max_chars == 0 && !(options.fixed_pauses && blank)) return fail("max_chars phải > 0");
  if (blank) return fail("Không có nội dung để đọc");
  return text::chunk_reading(options.frontend, text, options.frontend.read(text), options.max_chars,
                             options.fixed_pauses);
}

float chunk_gate(const SynthOptions& options) { return options.fixed_pauses ? fixed_pauses_gate : options.gate; }

double pause_after_chunk(std::string_view chunk, const SynthOptions& options) {
  if (options.fixed_pauses) {
    return text::pause_after(chunk, options.clause_pause, options.sentence_pause, options.other_pause);
  }
  return text::default_pause_after(chunk);
}

std::size_t pause_sample_count(double seconds, std::uint32_t sample_rate) {
  if (!(seconds > 0.0) || sample_rate == 0) return 0;
  const double count = seconds * static_cast<double>(sample_rate);
  // 2^64 as a double: every double below it converts exactly when truncated.
  constexpr double limit = 18446744073709551616.0;
  if (!(count < limit)) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(count);
}

std::vector<TokenPiece> token_pieces(std::size_t token_count) {
  std::vector<TokenPiece> pieces;
  if (token_count == 0) return pieces;
  const std::size_t count = (token_count + max_chunk_tokens - 1) / max_chunk_tokens;
  pieces.reserve(count);
  for (std::size_t i = 0; i < count; ++i) pieces.push_back({token_count * i / count, token_count * (i + 1) / count});
  return pieces;
}

std::vector<text::FeatureRow> encode_tokens(std::span<const text::SyllableToken> tokens) {
  const text::Vocabulary& vocab = vocabulary();
  std::vector<text::FeatureRow> rows;
  rows.reserve(tokens.size());
  for (const text::SyllableToken& token : tokens) rows.push_back(vocab.encode(token));
  return rows;
}

Result<SynthSession> SynthSession::create(std::string_view text, SynthOptions options) {
  auto chunks = split_text_into_chunks(text, options);
  if (!chunks) return std::unexpected(std::move(chunks.error()));
  return SynthSession{std::move(*chunks), std::move(options), 0};
}

std::optional<ChunkPlan> SynthSession::next_chunk() {
  while (std::optional<ChunkPlan> plan = next_any_chunk()) {
    if (!plan->tokens.empty()) return plan;
  }
  return std::nullopt;
}

std::optional<ChunkPlan> SynthSession::next_any_chunk() {
  if (next_index >= chunks.size()) return std::nullopt;
  const std::size_t index = next_index++;
  ChunkPlan plan;
  plan.text = chunks[index];
  plan.tokens = options.frontend.tokenize_chunk(chunks, index);
  plan.features = encode_tokens(plan.tokens);
  plan.gate = chunk_gate(options);
  // Only the list's last chunk goes without pause; one followed by skipped chunks keeps it.
  // The pause follows the chunk's own last character, whatever marks the next one hands over.
  plan.pause_after = index + 1 == chunks.size() ? 0.0 : pause_after_chunk(plan.text, options);
  return plan;
}

}  // namespace orvane::engine
