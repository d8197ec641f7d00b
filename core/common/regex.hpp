#pragma once
// The one regular-expression layer: PCRE2 with UTF, UCP and JIT. A compiled `Regex` is
// immutable and shared by every thread; match data is per thread. Every search is bounded
// (1,000,000 backtracking steps); a search that gives up reports it and the text stays as it was.
//
// Syntax: patterns are written as for the Rust regex / fancy-regex crates, and PCRE2 with UTF
// and UCP reads them the same way: look-around, back-references (\1, (?P=name), \k<name>),
// lazy repetition, (?i) (?m) (?s), (?:...), (?P<name>...) and (?<name>...), Unicode-aware
// \d \w \s \b, \p{Lu} \pL \p{Greek}, \x{...}. "$" without (?m) is the end of the text only
// (not before a final line feed), and the line break is "\n" only. Differences found:
//  - \w (and so \b) is letters, numbers and "_" only; Rust also counts combining marks and
//    connector punctuation. Texts are NFC-composed before the rules run, so Vietnamese
//    letters are unaffected.
//  - POSIX classes such as [[:alpha:]] are Unicode-wide here, ASCII-only in Rust.
//  - No class set operations ([a-z&&[^b]], --, ~~): write them another way.
//  - No \u00e0 / \U escapes (use \x{e0}); no long category names such as \p{Letter}
//    (use \p{L}); binary properties such as \p{Alphabetic} do work.
//  - Look-behind must have a fixed length per alternative, as in fancy-regex.
//
// Limits: the step limit counts per start position, so long texts do not make an ordinary
// pattern give up; a subject that is not valid UTF-8 makes a search report `gave_up`.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/error.hpp"

namespace orvane::regex {

struct Flags {
  bool caseless = false;  // Unicode case folding
};

// One match: group 0 is the whole match. Offsets are bytes into the subject. A match refers
// to its subject and its `Regex`, and is valid while both live.
struct Match {
  std::string_view subject;
  struct Group {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool matched = false;
  };
  std::vector<Group> groups;

  std::size_t begin() const { return groups[0].begin; }
  std::size_t end() const { return groups[0].end; }
  bool matched(std::size_t group) const { return group < groups.size() && groups[group].matched; }
  // The text of a group; empty when the group did not take part.
  std::string_view operator[](std::size_t group) const;
  // The text of a named group; empty when absent or unmatched.
  std::string_view named(std::string_view name) const;

  const struct Compiled* compiled = nullptr;
};

enum class Outcome { found, not_found, gave_up };

struct SearchResult {
  Outcome outcome = Outcome::not_found;
  std::optional<Match> match;  // set when found
};

class Regex {
 public:
  // Compiles a pattern. The error message is PCRE2's text with the offset.
  static Result<Regex> compile(std::string_view pattern, Flags flags = {});

  // First match at or after byte offset `from` (a character boundary). Each call checks the
  // subject's UTF-8 from `from` on; to walk every match use `find_all` or `replace_all`,
  // which check it once.
  SearchResult search(std::string_view subject, std::size_t from = 0) const;
  // True when a match exists; a give-up counts as no match.
  bool is_match(std::string_view subject) const;
  // Anchored at both ends: the whole subject must match.
  bool full_match(std::string_view subject) const;
  // Every non-overlapping match, left to right; nullopt when a search gave up.
  std::optional<std::vector<Match>> find_all(std::string_view subject) const;

  const std::string& pattern() const;
  std::size_t group_count() const;

 private:
  std::shared_ptr<const struct Compiled> compiled_;
};

// The process-wide cache of constant patterns: each pattern text is compiled once per
// process and lives until the process ends. A pattern that does not compile stops the
// program with "regex frontend không hợp lệ: {error}: {pattern}".
const Regex& regex_cache_get(std::string_view pattern);
const Regex& regex_cache_get(std::string_view pattern, Flags flags);

struct Replaced {
  std::string text;
  bool gave_up = false;  // a search gave up: `text` is the subject unchanged
  std::size_t count = 0;  // replacements made
};

using Replacer = std::function<std::string(const Match&)>;

// Replaces every non-overlapping match by the callback's text. Inserted text is never
// searched again; an empty match advances by one character.
Replaced replace_all(const Regex& regex, std::string_view subject, const Replacer& replacer);
// Same with a template, read as the Rust regex crate reads it: "$$" is "$"; "${...}" names
// whatever stands between the braces; "$name" takes the longest run of [A-Za-z0-9_] (so "$1a"
// is the group named "1a"); a name of digits is a group index; a group that does not exist
// or did not take part expands to nothing; a "$" that starts no reference stays as it is.
Replaced replace_all(const Regex& regex, std::string_view subject, std::string_view replacement);
// Expands a replacement template for one match.
std::string expand(const Match& match, std::string_view replacement);

// Escapes every character that has a meaning in a pattern (\ . + * ? ( ) | [ ] { } ^ $ # & - ~),
// so the text matches literally.
std::string escape(std::string_view literal);

}  // namespace orvane::regex
