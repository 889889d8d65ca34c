/*
 * Serves the allocator interface from the C heap, where releasing nullptr does nothing.
 */
#include "interface/allocator.h"

#include <cstdlib>

namespace parseqvm {

void* HeapAllocator::allocate(std::size_t size) noexcept {
  return std::malloc(size);
}

void HeapAllocator::release(void* block) noexcept { std::free(block); }

}  // namespace parseqvm
