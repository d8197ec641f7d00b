#include "adapters/inbound/http-server/answer_text.hpp"

#include <sys/mman.h>

#include <new>

namespace orvane::http {

void* allocate_answer_memory(std::size_t bytes) {
  if (bytes < answer_mapping_minimum) return ::operator new(bytes);
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  return block;
}

void free_answer_memory(void* block, std::size_t bytes) noexcept {
  if (bytes < answer_mapping_minimum) {
    ::operator delete(block, bytes);
    return;
  }
  ::munmap(block, bytes);
}

}  // namespace orvane::http
