// Zero-filled blocks from anonymous private mappings.
#include "platform/memory.h"

#include <sys/mman.h>

namespace veldor {

void* map_zeroed(std::size_t bytes) noexcept {
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, which is not null; turned into null here, it is caught by
  // the test in allocate_zeroed_or_throw.
  return block == MAP_FAILED ? nullptr : block;
}

void SystemBlockDeleter::operator()(void* block) const noexcept {
  if (block != nullptr) munmap(block, bytes);
}

}  // namespace veldor
