#include "framemap/input_stream.h"

#include <cstring>

namespace parseqvm {

InputStream::InputStream(ByteSource& source, unsigned char* buffer,
                         std::size_t capacity)
    : source_(source),
      buffer_(buffer),
      capacity_(capacity),
      cursor_(buffer),
      limit_(buffer) {
  std::memset(buffer_, kSentinel, kReadAhead);
}

bool InputStream::refill() {
  chunk_offset_ += static_cast<std::uint64_t>(limit_ - buffer_);
  cursor_ = limit_ = buffer_;
  std::size_t length = 0;
  if (!ended_) {
    // A short read is no end of input: only a read that returns nothing is.
    length = source_.read(buffer_, capacity_);
    if (length == 0) ended_ = true;
  }
  limit_ = buffer_ + length;
  std::memset(buffer_ + length, kSentinel, kReadAhead);
  return length > 0;
}

}  // namespace parseqvm
