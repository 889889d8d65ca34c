#include "framemap/byte_source.h"

namespace parseqvm {

std::size_t FileByteSource::read(unsigned char* buffer, std::size_t capacity) {
  return std::fread(buffer, 1, capacity, file_);
}

bool FileByteSource::failed() const { return std::ferror(file_) != 0; }

}  // namespace parseqvm
