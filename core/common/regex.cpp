#define PCRE2_CODE_UNIT_WIDTH 8
#include "core/common/regex.hpp"

#include <pcre2.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include <fmt/format.h>

#include "core/common/unicode.hpp"

namespace orvane::regex {

namespace {

constexpr std::uint32_t step_limit = 1'000'000;
constexpr std::uint32_t heap_limit_kib = 256 * 1024;
constexpr std::size_t jit_stack_start = 32 * 1024;
constexpr std::size_t jit_stack_max = 4 * 1024 * 1024;

std::string pcre2_error_text(int code) {
  std::array<PCRE2_UCHAR, 256> buffer{};
  const int length = pcre2_get_error_message(code, buffer.data(), buffer.size());
  if (length < 0) return fmt::format("PCRE2 error {}", code);
  return std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(length));
}

[[noreturn]] void stop_program(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace

struct Compiled {
  std::string pattern;
  pcre2_code* code = nullptr;
  std::size_t group_count = 0;  // capture groups, group 0 not counted
  std::vector<std::pair<std::string, std::size_t>> names;

  Compiled() = default;
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  ~Compiled() { pcre2_code_free(code); }

  std::optional<std::size_t> group_of(std::string_view name) const {
    for (const auto& [group_name, index] : names) {
      if (group_name == name) return index;
    }
    return std::nullopt;
  }
};

namespace {

// Match context, JIT stack and match data of one thread, shared by every pattern it runs.
// A compiled pattern is read-only, so one `Regex` serves many threads at once.
struct ThreadMatchState {
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* jit_stack = nullptr;
  pcre2_match_data* data = nullptr;
  std::size_t pairs = 0;

  ThreadMatchState() {
    context = pcre2_match_context_create(nullptr);
    jit_stack = pcre2_jit_stack_create(jit_stack_start, jit_stack_max, nullptr);
    if (context == nullptr || jit_stack == nullptr) throw std::bad_alloc();
    pcre2_set_match_limit(context, step_limit);
    pcre2_set_depth_limit(context, step_limit);
    pcre2_set_heap_limit(context, heap_limit_kib);
    pcre2_jit_stack_assign(context, nullptr, jit_stack);
  }
  ThreadMatchState(const ThreadMatchState&) = delete;
  ThreadMatchState& operator=(const ThreadMatchState&) = delete;
  ~ThreadMatchState() {
    pcre2_match_data_free(data);
    pcre2_jit_stack_free(jit_stack);
    pcre2_match_context_free(context);
  }

  pcre2_match_data* data_for(std::size_t groups) {
    if (groups > pairs) {
      pcre2_match_data* grown = pcre2_match_data_create(static_cast<std::uint32_t>(groups), nullptr);
      if (grown == nullptr) throw std::bad_alloc();
      pcre2_match_data_free(data);
      data = grown;
      pairs = groups;
    }
    return data;
  }
};

ThreadMatchState& thread_state() {
  thread_local ThreadMatchState state;
  return state;
}

SearchResult run(const Compiled& compiled, std::string_view subject, std::size_t from, std::uint32_t options) {
  if (from > subject.size()) return {};
  ThreadMatchState& state = thread_state();
  pcre2_match_data* data = state.data_for(compiled.group_count + 1);
  const auto match_with = [&](std::uint32_t extra) {
    return pcre2_match(compiled.code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from,
                       options | extra, data, state.context);
  };
  int rc = match_with(0);
  // A long repetition can outgrow the JIT stack while staying within the step limit; the
  // interpreter keeps its backtracking state on the heap and goes on under the same limits.
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT) rc = match_with(PCRE2_NO_JIT);
  if (rc == PCRE2_ERROR_NOMATCH) return {};
  // Every other failure (a search limit, memory, ill-formed subject) leaves the text as it was.
  if (rc < 0) return {Outcome::gave_up, std::nullopt};
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  Match match;
  match.subject = subject;
  match.compiled = &compiled;
  match.groups.resize(compiled.group_count + 1);
  for (std::size_t i = 0; i < match.groups.size(); ++i) {
    if (static_cast<int>(i) >= rc || ovector[2 * i] == PCRE2_UNSET) continue;
    match.groups[i] = {ovector[2 * i], ovector[2 * i + 1], true};
  }
  return {Outcome::found, std::move(match)};
}

std::size_t next_char_boundary(std::string_view text, std::size_t pos) {
  ++pos;
  while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  return pos;
}

bool is_name_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// A group reference of a replacement template: a number names a group by index, any other
// name a named group.
std::string_view group_text(const Match& match, std::string_view name) {
  std::string_view digits = name;
  if (digits.size() > 1 && digits.front() == '+') digits.remove_prefix(1);
  std::size_t index = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (!digits.empty() && error == std::errc{} && end == digits.data() + digits.size()) return match[index];
  return match.named(name);
}

}  // namespace

std::string_view Match::operator[](std::size_t group) const {
  if (!matched(group)) return {};
  return subject.substr(groups[group].begin, groups[group].end - groups[group].begin);
}

std::string_view Match::named(std::string_view name) const {
  if (compiled == nullptr) return {};
  const auto group = compiled->group_of(name);
  return group ? (*this)[*group] : std::string_view{};
}

Result<Regex> Regex::compile(std::string_view pattern, Flags flags) {
  std::uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_BACKSLASH_C;
  if (flags.caseless) options |= PCRE2_CASELESS;
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  if (context == nullptr) return fail("regex: out of memory");
  pcre2_set_newline(context, PCRE2_NEWLINE_LF);
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                                   &error_code, &error_offset, context);
  pcre2_compile_context_free(context);
  if (code == nullptr) {
    return fail(fmt::format("{} at offset {}", pcre2_error_text(error_code), error_offset));
  }
  auto compiled = std::make_shared<Compiled>();
  compiled->pattern = std::string(pattern);
  compiled->code = code;
  // Without JIT (unsupported platform, no executable memory) the interpreter runs the same
  // pattern under the same limits.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);

  std::uint32_t capture_count = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &capture_count);
  compiled->group_count = capture_count;
  std::uint32_t name_count = 0;
  std::uint32_t entry_size = 0;
  PCRE2_SPTR table = nullptr;
  pcre2_pattern_info(code, PCRE2_INFO_NAMECOUNT, &name_count);
  pcre2_pattern_info(code, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
  pcre2_pattern_info(code, PCRE2_INFO_NAMETABLE, &table);
  for (std::uint32_t i = 0; i < name_count; ++i) {
    PCRE2_SPTR entry = table + static_cast<std::size_t>(i) * entry_size;
    const std::size_t index = (static_cast<std::size_t>(entry[0]) << 8) | entry[1];
    compiled->names.emplace_back(reinterpret_cast<const char*>(entry + 2), index);
  }

  Regex regex;
  regex.compiled_ = std::move(compiled);
  return regex;
}

SearchResult Regex::search(std::string_view subject, std::size_t from) const {
  return run(*compiled_, subject, from, 0);
}

bool Regex::is_match(std::string_view subject) const { return search(subject).outcome == Outcome::found; }

bool Regex::full_match(std::string_view subject) const {
  return run(*compiled_, subject, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED).outcome == Outcome::found;
}

// Leftmost-first, non-overlapping. After an empty match the search goes on one character
// later, and an empty match right where the previous match ended is skipped.
std::optional<std::vector<Match>> Regex::find_all(std::string_view subject) const {
  // The subject is checked once; the searches then skip PCRE2's own check, which would
  // otherwise rescan the rest of the text at every match.
  if (!unicode::is_valid_utf8(subject)) return std::nullopt;
  std::vector<Match> matches;
  std::size_t pos = 0;
  std::optional<std::size_t> last_match_end;
  while (pos <= subject.size()) {
    SearchResult result = run(*compiled_, subject, pos, PCRE2_NO_UTF_CHECK);
    if (result.outcome == Outcome::gave_up) return std::nullopt;
    if (result.outcome == Outcome::not_found) break;
    Match& match = *result.match;
    const std::size_t end = match.end();
    if (match.begin() == end) {
      pos = next_char_boundary(subject, end);
      if (last_match_end == end) continue;
    } else {
      pos = end;
    }
    last_match_end = end;
    matches.push_back(std::move(match));
  }
  return matches;
}

const std::string& Regex::pattern() const { return compiled_->pattern; }
std::size_t Regex::group_count() const { return compiled_->group_count; }

namespace {

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The process-wide cache: one map per flag set, guarded by one reader-writer lock. A
// holder that leaves by an exception marks the cache poisoned and every later use stops.
struct PatternCache {
  std::shared_mutex lock;
  bool poisoned = false;
  // The maps own their expressions: a map's elements never move, so a reference handed out
  // stays valid; a thread that compiled a pattern another one entered meanwhile takes that one.
  std::array<std::unordered_map<std::string, Regex, StringHash, std::equal_to<>>, 2> maps;
};

PatternCache& pattern_cache() {
  static PatternCache* cache = new PatternCache();  // never freed: entries outlive every thread
  return *cache;
}

}  // namespace

const Regex& regex_cache_get(std::string_view pattern) { return regex_cache_get(pattern, Flags{}); }

const Regex& regex_cache_get(std::string_view pattern, Flags flags) {
  PatternCache& cache = pattern_cache();
  auto& map = cache.maps[flags.caseless ? 1 : 0];
  {
    std::shared_lock reading(cache.lock);
    if (cache.poisoned) stop_program("regex cache");
    if (const auto found = map.find(pattern); found != map.end()) return found->second;
  }
  auto compiled = Regex::compile(pattern, flags);
  if (!compiled) stop_program(fmt::format("regex frontend không hợp lệ: {}: {}", compiled.error().text(), pattern));
  std::unique_lock writing(cache.lock);
  if (cache.poisoned) stop_program("regex cache");
  try {
    return map.try_emplace(std::string(pattern), std::move(*compiled)).first->second;
  } catch (...) {
    cache.poisoned = true;
    throw;
  }
}

Replaced replace_all(const Regex& regex, std::string_view subject, const Replacer& replacer) {
  Replaced replaced;
  const auto matches = regex.find_all(subject);
  if (!matches) {
    replaced.text = std::string(subject);
    replaced.gave_up = true;
    return replaced;
  }
  std::size_t copied = 0;
  for (const Match& match : *matches) {
    replaced.text.append(subject.substr(copied, match.begin() - copied));
    replaced.text += replacer(match);
    copied = match.end();
  }
  replaced.text.append(subject.substr(copied));
  replaced.count = matches->size();
  return replaced;
}

Replaced replace_all(const Regex& regex, std::string_view subject, std::string_view replacement) {
  return replace_all(regex, subject, [replacement](const Match& match) { return expand(match, replacement); });
}

std::string expand(const Match& match, std::string_view replacement) {
  std::string out;
  while (!replacement.empty()) {
    const std::size_t dollar = replacement.find('$');
    if (dollar == std::string_view::npos) break;
    out.append(replacement.substr(0, dollar));
    replacement.remove_prefix(dollar);
    if (replacement.size() >= 2 && replacement[1] == '$') {
      out.push_back('$');
      replacement.remove_prefix(2);
      continue;
    }
    std::string_view name;
    std::size_t reference_end = 0;
    if (replacement.size() >= 2 && replacement[1] == '{') {
      const std::size_t close = replacement.find('}', 2);
      if (close != std::string_view::npos) {
        name = replacement.substr(2, close - 2);
        reference_end = close + 1;
      }
    } else {
      std::size_t end = 1;
      while (end < replacement.size() && is_name_char(replacement[end])) ++end;
      if (end > 1) {
        name = replacement.substr(1, end - 1);
        reference_end = end;
      }
    }
    if (reference_end == 0) {  // not a reference: the "$" stands for itself
      out.push_back('$');
      replacement.remove_prefix(1);
      continue;
    }
    out.append(group_text(match, name));
    replacement.remove_prefix(reference_end);
  }
  out.append(replacement);
  return out;
}

std::string escape(std::string_view literal) {
  constexpr std::string_view meta = "\\.+*?()|[]{}^$#&-~";
  std::string out;
  out.reserve(literal.size());
  for (const char c : literal) {
    if (meta.find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace orvane::regex
