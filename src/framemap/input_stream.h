// The reader's view of a frame-map file: bytes front to back, one character
// of look-ahead, with the format's two text-mode rules already applied:
//   - the input ends at the first byte 0x1A, which is never delivered;
//   - a CR immediately followed by an LF is delivered as the LF alone.
//
// Bytes are read from the ByteSource in large chunks into a caller-provided
// buffer. The byte just past the delivered bytes is always 0x1A (the
// sentinel). Since text mode guarantees that no delivered byte is 0x1A, the
// scanning loops of the directives stop at it without a bounds check, and
// only then ask whether they have reached the end of the buffer.
#ifndef PARSEQVM_FRAMEMAP_INPUT_STREAM_H
#define PARSEQVM_FRAMEMAP_INPUT_STREAM_H

#include <cstddef>

#include "framemap/byte_source.h"

namespace parseqvm {

// The size of the chunks in which the file is read, and the alignment of
// the buffer they are read into.
inline constexpr std::size_t kReadChunkSize = 256 * 1024;
inline constexpr std::size_t kReadBufferAlignment = 64;

class InputStream {
 public:
  // What peek() returns once the input has ended; no byte can be -1.
  static constexpr int kEndOfInput = -1;
  static constexpr unsigned char kSentinel = 0x1A;

  // `buffer` must hold capacity + 1 bytes (the last is the sentinel), and
  // capacity must be at least 2 (a CR held back across chunks plus a byte).
  InputStream(ByteSource& source, unsigned char* buffer, std::size_t capacity);

  // The look-ahead character, or kEndOfInput.
  int peek() {
    if (cursor_ == limit_ && !refill()) return kEndOfInput;
    return *cursor_;
  }
  // Consumes the look-ahead character; only valid after peek() returned one.
  void advance() { ++cursor_; }

  // Direct access for the scanning loops: bytes from cursor() up to limit()
  // are delivered and unread, and *limit() is the sentinel.
  const unsigned char* cursor() const { return cursor_; }
  void set_cursor(const unsigned char* cursor) { cursor_ = cursor; }
  const unsigned char* limit() const { return limit_; }
  bool at_limit() const { return cursor_ == limit_; }

  // Fetches the next chunk once every delivered byte has been read. Returns
  // false at the end of the input, which is then final.
  bool refill();

  // True when the file could not be read to its end: a read error rather
  // than an end of input.
  bool read_failed() const { return source_.failed(); }

 private:
  ByteSource& source_;
  unsigned char* buffer_;
  std::size_t capacity_;
  const unsigned char* cursor_;
  const unsigned char* limit_;
  bool ended_ = false;
  // A CR that closed a chunk: whether it pairs with an LF is only known once
  // the next chunk has been read.
  bool holding_cr_ = false;
};

}  // namespace parseqvm

#endif
