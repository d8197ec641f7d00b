#pragma once
// A bounded memo from a word to a value computed from it alone, so a remembered value never
// goes stale: for the front end's per-thread memos (the phrase forms of reading keys).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvane::text {

template <class Value>
class WordMemo {
 public:
  explicit WordMemo(std::size_t capacity) : capacity_(capacity) {}

  // The value remembered for the word, else `compute(word)`, remembered. A full memo starts
  // over, so its size stays bounded whatever the text.
  template <class Compute>
  const Value& get(std::string_view word, Compute&& compute) {
    if (auto found = values_.find(word); found != values_.end()) return found->second;
    if (values_.size() >= capacity_) values_.clear();
    return values_.emplace(std::string(word), compute(word)).first->second;
  }

  void clear() { values_.clear(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  std::size_t capacity_;
  std::unordered_map<std::string, Value, Hash, std::equal_to<>> values_;
};

}  // namespace orvane::text
