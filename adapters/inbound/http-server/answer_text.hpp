#pragma once
// Memory of its own for the megabytes a whole synthesis answer holds while it waits for its
// client: mapped from the system when the answer is made and given back the moment it is
// freed, but for the last one freed, which the next answer takes over as it is, its pages
// still there, until the server rests. From the C library's heaps, freed answers stay with
// the process: an answer is made on one thread and freed on another, each blocking thread has
// a heap of its own, and a heap gives back only what lies at its top, or everything once the
// server has rested (memory_trim_delay); so answers of clients that were closed pile up beside
// the budget. Mapped anew for every answer, each of its pages was faulted in again: 1,900
// faults for the 7.8 MB WAV of a 3,000-character text, and 1.15 to 1.3 times the server's CPU
// for it with the demo pair; taken over, it costs as much as an answer on the heap. A lower
// mmap threshold for the whole process would map the synthesis's own buffers anew every time
// too: synthesis was 40 % slower with 1 MiB.

#include <cstddef>
#include <string>

namespace orvane::http {

// Blocks under this size come from the heap: a page each would waste more than they hold.
inline constexpr std::size_t answer_mapping_minimum = 256 << 10;

// Throws std::bad_alloc when the system has no memory to give.
void* allocate_answer_memory(std::size_t bytes);
void free_answer_memory(void* block, std::size_t bytes) noexcept;
// Gives back the memory kept for the next answer, once the server rests.
void give_back_kept_answer_memory() noexcept;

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
