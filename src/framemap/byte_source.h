// Where the reader's bytes come from: the frame-map file in a call, a block
// of memory in the reader's own tests, standard input in the inspection
// tool.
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

// Reads a file that it opens itself and closes when it goes. The file is
// read in binary mode: the reader applies the format's text-mode rules
// itself, identically on every platform.
class FileByteSource final : public ByteSource {
 public:
  FileByteSource() = default;
  ~FileByteSource();
  FileByteSource(const FileByteSource&) = delete;
  FileByteSource& operator=(const FileByteSource&) = delete;

  // Opens `path`, handed unchanged to the C runtime; false when it cannot
  // be opened.
  bool open(const char* path);

  std::size_t read(unsigned char* buffer, std::size_t capacity) override;
  bool failed() const override;

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace parseqvm

#endif
