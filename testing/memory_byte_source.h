// A ByteSource over a string that hands out at most `chunk` bytes a read,
// so that tests can put chunk boundaries wherever they like.
#ifndef PARSEQVM_TESTING_MEMORY_BYTE_SOURCE_H
#define PARSEQVM_TESTING_MEMORY_BYTE_SOURCE_H

#include <algorithm>
#include <cstring>
#include <string>

#include "framemap/byte_source.h"

namespace parseqvm_tests {

class MemoryByteSource final : public parseqvm::ByteSource {
 public:
  MemoryByteSource(std::string bytes, std::size_t chunk)
      : bytes_(std::move(bytes)), chunk_(chunk) {}

  std::size_t read(unsigned char* buffer, std::size_t capacity) override {
    const std::size_t n = std::min({capacity, chunk_, bytes_.size() - offset_});
    std::memcpy(buffer, bytes_.data() + offset_, n);
    offset_ += n;
    return n;
  }
  bool failed() const override { return false; }
  std::size_t bytes_read() const { return offset_; }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t offset_ = 0;
};

}  // namespace parseqvm_tests

#endif
