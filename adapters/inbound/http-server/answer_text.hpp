#pragma once
// Memory of its own for the megabytes a whole synthesis answer holds while it waits for its
// client: mapped from the system when the answer is made and given back the moment it is
// freed. From the C library's heaps, freed answers stay with the process: an answer is made
// on one thread and freed on another, each blocking thread has a heap of its own, and a heap
// gives back only what lies at its top, or everything once the server has rested
// (memory_trim_delay); so answers of clients that were closed pile up beside the budget. A
// lower mmap threshold for the whole process would do the same, but maps the synthesis's own
// buffers anew every time: synthesis was 40 % slower with 1 MiB. Mapping costs about 1.5 %
// of the synthesis of a 3,000-character answer, less for shorter ones.

#include <cstddef>
#include <string>

namespace orvane::http {

// Blocks under this size come from the heap: a page each would waste more than they hold.
inline constexpr std::size_t answer_mapping_minimum = 256 << 10;

// Throws std::bad_alloc when the system has no memory to give.
void* allocate_answer_memory(std::size_t bytes);
void free_answer_memory(void* block, std::size_t bytes) noexcept;

template <class T>
struct AnswerAllocator {
  using value_type = T;
  AnswerAllocator() = default;
  template <class U>
  AnswerAllocator(const AnswerAllocator<U>&) noexcept {}
  T* allocate(std::size_t count) { return static_cast<T*>(allocate_answer_memory(count * sizeof(T))); }
  void deallocate(T* block, std::size_t count) noexcept { free_answer_memory(block, count * sizeof(T)); }
  friend bool operator==(AnswerAllocator, AnswerAllocator) { return true; }
};

using AnswerText = std::basic_string<char, std::char_traits<char>, AnswerAllocator<char>>;

}  // namespace orvane::http
