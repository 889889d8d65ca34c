#include "framemap/input_stream.h"

#include <cstring>

namespace parseqvm {
namespace {

// Folds every CR LF pair of data[0, length) into its LF and returns the new
// length. A CR in the last byte is left alone: its partner, if any, is in
// the next chunk.
std::size_t fold_cr_lf(unsigned char* data, std::size_t length) {
  auto* first_cr = static_cast<unsigned char*>(std::memchr(data, '\r', length));
  if (first_cr == nullptr) return length;
  const unsigned char* end = data + length;
  const unsigned char* in = first_cr;
  unsigned char* out = first_cr;
  while (in < end) {
    if (in[0] == '\r' && in + 1 < end && in[1] == '\n') {
      ++in;  // drop the CR; the LF is copied next
      continue;
    }
    *out++ = *in++;
  }
  return static_cast<std::size_t>(out - data);
}

}  // namespace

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
