#pragma once
// What a synthesis reads and how it sounds, and the plan of one text: its chunks, each with
// the tokens and feature rows the acoustic model reads, the pause after it and its gate.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/error.hpp"
#include "core/domain/text/frontend.hpp"
#include "core/domain/text/syllable.hpp"
#include "core/domain/text/vocab.hpp"

namespace orvane::engine {

// The acoustic model's gate with fixed pauses: above 1, so the model adds no pauses itself.
inline constexpr float fixed_pauses_gate = 1.01f;

// Characters of a chunk unless the caller says otherwise.
inline constexpr std::size_t default_max_chars = 300;

// The most tokens the acoustic model reads in one run: its memory grows with tokens × frames,
// so a run of tokens without a break (a long number, a long custom reading) must not reach it
// whole. Ordinary text gives well under one token per character, so a chunk of the default
// size stays far below this; a longer run is spoken in pieces, one after another.
inline constexpr std::size_t max_chunk_tokens = 2 * default_max_chars;

struct SynthOptions {
  std::size_t max_chars = default_max_chars;
  double clause_pause = 0.25;    // seconds, with fixed pauses only
  double sentence_pause = 0.55;  // seconds, with fixed pauses only
  double other_pause = 0.08;     // seconds, with fixed pauses only
  text::TextFrontend frontend;
  float speed = 1.0f;
  float alpha = 1.5f;
  float gate = 0.5f;
  bool fixed_pauses = false;
  bool peak_normalize = false;  // blocking synthesis only

  // The defaults, with a north front end without user maps.
  static SynthOptions defaults();
};

// One chunk ready for inference.
struct ChunkPlan {
  std::string text;                         // the chunk of the text's reading
  std::vector<text::SyllableToken> tokens;  // its share of the reading's tokens
  std::vector<text::FeatureRow> features;   // one row per token
  double pause_after = 0.0;                 // seconds
  float gate = 0.5f;
};

// The plan of one text, chunk by chunk, for both synthesis paths. The text is read once,
// whole, and the chunks cut its reading: every chunk's tokens are its share of the whole
// reading's, so no reading depends on where a chunk was cut, and only one chunk's tokens are
// held at a time.
struct SynthSession {
  std::vector<std::string> chunks;  // of the reading; none when the text reads as nothing
  SynthOptions options;             // the session's own copy
  std::size_t next_index = 0;

  static Result<SynthSession> create(std::string_view text, SynthOptions options);

  // The next chunk that yields tokens; none once every chunk is used. Chunks without tokens
  // are skipped together with their pause.
  std::optional<ChunkPlan> next_chunk();
  // The next chunk in order, one without tokens too (its plan has no tokens and no rows).
  std::optional<ChunkPlan> next_any_chunk();
};

// The rules both synthesis paths share.

// The chunks of a text's reading (the options' front end reads the whole text once): one per
// phrase with fixed pauses, else packed greedily. "max_chars phải > 0", or "Không có nội dung
// để đọc" for a text of blanks only; a text that reads as nothing has no chunks.
Result<std::vector<std::string>> split_text_into_chunks(std::string_view text, const SynthOptions& options);

// The gate of every chunk: 1.01 with fixed pauses, else the options' gate.
float chunk_gate(const SynthOptions& options);

// Seconds of silence after a chunk that is not the last one.
double pause_after_chunk(std::string_view chunk, const SynthOptions& options);

// A pause as a number of samples, truncated and saturating; nothing for a pause not above 0.
std::size_t pause_sample_count(double seconds, std::uint32_t sample_rate);

// Where a chunk of `token_count` tokens is cut so that no piece holds more than
// `max_chunk_tokens`: the fewest pieces, of sizes that differ by one at most, in order.
// Pieces follow one another without a pause.
struct TokenPiece {
  std::size_t begin = 0;
  std::size_t end = 0;
};
std::vector<TokenPiece> token_pieces(std::size_t token_count);

// The built-in vocabulary's feature row of every token, in order.
std::vector<text::FeatureRow> encode_tokens(std::span<const text::SyllableToken> tokens);

}  // namespace orvane::engine
