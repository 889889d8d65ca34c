// Where a call gets the memory it owns: its ParseContext and its read
// buffer. The exported function uses the C heap; tests substitute an
// allocator that fails on demand or counts what is outstanding.
#ifndef PARSEQVM_INTERFACE_ALLOCATOR_H
#define PARSEQVM_INTERFACE_ALLOCATOR_H

#include <cstddef>

namespace parseqvm {

class Allocator {
 public:
  // Returns nullptr when the memory cannot be had.
  virtual void* allocate(std::size_t size) noexcept = 0;
  virtual void release(void* block) noexcept = 0;

 protected:
  ~Allocator() = default;
};

class HeapAllocator final : public Allocator {
 public:
  void* allocate(std::size_t size) noexcept override;
  void release(void* block) noexcept override;
};

}  // namespace parseqvm

#endif
