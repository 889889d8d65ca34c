// Where the reader's bytes come from: the open frame-map file in a call, a
// block of memory in the reader's own tests.
#ifndef PARSEQVM_FRAMEMAP_BYTE_SOURCE_H
#define PARSEQVM_FRAMEMAP_BYTE_SOURCE_H

#include <cstddef>
#include <cstdio>

namespace parseqvm {

class ByteSource {
 public:
  // Reads up to `capacity` bytes into `buffer` and returns how many it read;
  // 0 means the input is exhausted or could not be read (see failed()).
  virtual std::size_t read(unsigned char* buffer, std::size_t capacity) = 0;
  // True once a read has failed for a reason other than the end of the file.
  virtual bool failed() const = 0;

 protected:
  ~ByteSource() = default;
};

// Reads an already opened C stream; the stream is opened in binary mode so
// that the reader applies the format's text-mode rules itself, identically
// on every platform.
class FileByteSource final : public ByteSource {
 public:
  explicit FileByteSource(std::FILE* file) : file_(file) {}
  std::size_t read(unsigned char* buffer, std::size_t capacity) override;
  bool failed() const override;

 private:
  std::FILE* file_;
};

}  // namespace parseqvm

#endif
