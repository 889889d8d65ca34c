#include "framemap/byte_source.h"

namespace parseqvm {

FileByteSource::~FileByteSource() {
  if (file_ != nullptr) std::fclose(file_);
}

bool FileByteSource::open(const char* path) {
  file_ = std::fopen(path, "rb");
  if (file_ == nullptr) return false;
  // The reader reads in large chunks of its own; a stdio buffer in between
  // would only add a copy.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  return true;
}

std::size_t FileByteSource::read(unsigned char* buffer, std::size_t capacity) {
  return std::fread(buffer, 1, capacity, file_);
}

bool FileByteSource::failed() const { return std::ferror(file_) != 0; }

}  // namespace parseqvm
