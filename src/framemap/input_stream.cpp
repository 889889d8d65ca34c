#include "framemap/input_stream.h"

#include <cstring>

#include "framemap/cr_lf_fold.h"

namespace parseqvm {

InputStream::InputStream(ByteSource& source, unsigned char* buffer,
                         std::size_t capacity)
    : source_(source),
      buffer_(buffer),
      capacity_(capacity),
      cursor_(buffer),
      limit_(buffer) {
  buffer_[0] = kSentinel;
}

bool InputStream::refill() {
  while (!ended_) {
    std::size_t length = 0;
    if (holding_cr_) {
      buffer_[length++] = '\r';
      holding_cr_ = false;
    }
    const std::size_t got = source_.read(buffer_ + length, capacity_ - length);
    if (got == 0) ended_ = true;
    length += got;

    // Text mode: the input ends at the first 0x1A, as if the file ended
    // there; nothing after it is ever read.
    if (const void* stop = std::memchr(buffer_, kSentinel, length)) {
      length = static_cast<std::size_t>(
          static_cast<const unsigned char*>(stop) - buffer_);
      ended_ = true;
    }
    length = fold_cr_lf(buffer_, length);
    if (!ended_ && length > 0 && buffer_[length - 1] == '\r') {
      holding_cr_ = true;
      --length;
    }
    if (length > 0) {
      buffer_[length] = kSentinel;
      cursor_ = buffer_;
      limit_ = buffer_ + length;
      return true;
    }
  }
  buffer_[0] = kSentinel;
  cursor_ = limit_ = buffer_;
  return false;
}

}  // namespace parseqvm
