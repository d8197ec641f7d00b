/*
 * Supplies memory for answer strings: small blocks come from the global heap, large ones from
 * anonymous mappings rounded up to whole pages. One freed mapping is kept under a mutex, and the
 * next large allocation reuses it, resizing it with mremap when the size differs. Freeing a large
 * block keeps it and unmaps the mapping kept before.
 */
#include "adapters/inbound/http-server/answer_text.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <mutex>
#include <new>
#include <utility>

namespace orvane::http {
namespace {

struct Mapping {
  void* block = nullptr;
  std::size_t size = 0;
};

std::size_t mapped_size(std::size_t bytes) {
  static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // Rounds up to whole pages: with 4096-byte pages, 300000 bytes become 74 pages, 303104 bytes.
  return (bytes + page - 1) / page * page;
}

// The last mapping freed, waiting for the next answer.
std::mutex kept_mutex;
Mapping kept;

Mapping take_kept() {
  std::lock_guard lock(kept_mutex);
  return std::exchange(kept, Mapping{});
}

void unmap(Mapping mapping) noexcept {
  if (mapping.block != nullptr) ::munmap(mapping.block, mapping.size);
}

}  // namespace

void* allocate_answer_memory(std::size_t bytes) {
  if (bytes < answer_mapping_minimum) return ::operator new(bytes);
  const std::size_t size = mapped_size(bytes);
  if (const Mapping reused = take_kept(); reused.block != nullptr) {
    // Made to measure: the pages it has stay, a tail it no longer needs goes back.
    void* block =
        reused.size == size ? reused.block : ::mremap(reused.block, reused.size, size, MREMAP_MAYMOVE);
    if (block != MAP_FAILED) return block;
    // When mremap fails, the kept mapping is dropped and a fresh one mapped below.
    unmap(reused);
  }
  void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  return block;
}

void free_answer_memory(void* block, std::size_t bytes) noexcept {
  if (bytes < answer_mapping_minimum) {
    ::operator delete(block, bytes);
    return;
  }
  Mapping older;
  {
    std::lock_guard lock(kept_mutex);
    // The newest freed mapping replaces the kept one; the older one is unmapped after the lock is
    // released, so munmap never runs under it.
    older = std::exchange(kept, Mapping{block, mapped_size(bytes)});
  }
  unmap(older);
}

void give_back_kept_answer_memory() noexcept { unmap(take_kept()); }

}  // namespace orvane::http
