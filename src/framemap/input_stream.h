// The reader's view of a frame-map file: bytes front to back in chunks,
// with one character of look-ahead for the reading rules and a view of the
// current chunk for the walk's fast steps.
//
// The format reads the file in text mode, which here comes down to one
// rule: the input ends at the first byte 0x1A. peek() reports the end of
// the input there, and nothing ever consumes that byte, so nothing after it
// is ever read. The other text-mode rule, a CR LF pair read as one LF,
// needs no work: CR and LF are both whitespace wherever the format allows
// either, and no literal of the format holds one, so a file reads the same
// with its CRs kept. Offsets then count the file's own bytes.
//
// Bytes are read from the ByteSource into a caller-provided buffer. The
// byte just past a chunk (its end) is always 0x1A, the sentinel, so that
// scanning loops stop there without a bounds check and only then ask
// whether they have reached the end of the chunk; the kReadAhead bytes from
// the end may be loaded by a kernel and never hold a byte of the file.
#ifndef PARSEQVM_FRAMEMAP_INPUT_STREAM_H
#define PARSEQVM_FRAMEMAP_INPUT_STREAM_H

#include <cstddef>
#include <cstdint>

#include "format/grammar.h"
#include "framemap/byte_source.h"

namespace parseqvm {

// The size of the chunks in which a call reads its file, and the alignment
// of the buffer they are read into.
inline constexpr std::size_t kReadChunkSize = 256 * 1024;
inline constexpr std::size_t kReadBufferAlignment = 64;

class InputStream {
 public:
  // What peek() returns once the input has ended; no byte can be -1.
  static constexpr int kEndOfInput = -1;
  static constexpr unsigned char kSentinel = kInputEndByte;
  static constexpr std::size_t kReadAhead = 128;

  // The bytes a buffer for chunks of `capacity` bytes must hold.
  static constexpr std::size_t buffer_bytes(std::size_t capacity) {
    return capacity + kReadAhead;
  }

  // `buffer` holds buffer_bytes(capacity) bytes; capacity is at least 1.
  InputStream(ByteSource& source, unsigned char* buffer, std::size_t capacity);

  // The look-ahead character, or kEndOfInput at the end of the input and at
  // a byte 0x1A.
  int peek() {
    if (cursor_ == limit_ && !refill()) return kEndOfInput;
    const unsigned char c = *cursor_;
    return c == kInputEndByte ? kEndOfInput : c;
  }
  // Consumes the look-ahead character; only valid after peek() returned one.
  void advance() { ++cursor_; }

  // The unread bytes of the current chunk, [next, end). *end is the
  // sentinel, and kReadAhead bytes from end may be loaded. A byte 0x1A
  // before end is where the input ends.
  struct Chunk {
    const unsigned char* next;
    const unsigned char* end;
  };
  Chunk chunk() const { return {cursor_, limit_}; }
  // Marks the chunk's bytes before `next` as read.
  void consume_to(const unsigned char* next) { cursor_ = next; }

  // Fetches the next chunk once every byte of this one has been read.
  // Returns false at the end of the input, which is then final.
  bool refill();

  // The offset in the file of the next unread byte.
  std::uint64_t offset() const {
    return chunk_offset_ + static_cast<std::uint64_t>(cursor_ - buffer_);
  }
  // True when the look-ahead is a byte 0x1A: the input ended there rather
  // than at the end of the file.
  bool at_end_of_file_byte() const {
    return cursor_ != limit_ && *cursor_ == kInputEndByte;
  }

  // True when the file could not be read to its end: a read error rather
  // than an end of input.
  bool read_failed() const { return source_.failed(); }

 private:
  ByteSource& source_;
  unsigned char* buffer_;
  std::size_t capacity_;
  const unsigned char* cursor_;
  const unsigned char* limit_;
  // The offset in the file of buffer_[0].
  std::uint64_t chunk_offset_ = 0;
  bool ended_ = false;
};

}  // namespace parseqvm

#endif
