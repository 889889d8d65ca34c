// Where the reader's bytes come from: the frame-map file in a call, a block
// of memory in the reader's own tests, standard input in the inspection
// tool.
#ifndef PARSEQVM_FRAMEMAP_BYTE_SOURCE_H
#define PARSEQVM_FRAMEMAP_BYTE_SOURCE_H

#include <cstddef>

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
//
// Each read is one call to the system (read() on POSIX, ReadFile on
// Windows) and returns what that call returned: on a pipe or a terminal
// that is whatever has arrived, so the reader never waits for more input
// than it goes on to look at. Only a read of 0 bytes is the end of input.
class FileByteSource final : public ByteSource {
 public:
  FileByteSource() = default;
  ~FileByteSource();
  FileByteSource(const FileByteSource&) = delete;
  FileByteSource& operator=(const FileByteSource&) = delete;

  // Opens `path` for reading, the name handed unchanged to the system (on
  // Windows in the system code page, others still free to read and write
  // the file); false when it cannot be opened.
  bool open(const char* path);

  std::size_t read(unsigned char* buffer, std::size_t capacity) override;
  bool failed() const override;

 private:
#if defined(_WIN32)
  void* handle_ = nullptr;  // a HANDLE; nullptr while no file is open
#else
  int descriptor_ = -1;
#endif
  bool failed_ = false;
};

}  // namespace parseqvm

#endif
