// One input of the tool, a named file or standard input, read once as the
// library's byte source. As the bytes pass it counts their line ends, so
// that an offset the reader reports can be told as a line and a column,
// and it keeps the first bytes, which tell a text of another kind.
#ifndef QVMINFO_INPUT_FILE_H
#define QVMINFO_INPUT_FILE_H

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "framemap/byte_source.h"

namespace qvminfo {

// 1-based, in bytes; an LF ends a line (so a CR LF pair ends one line).
struct Position {
  std::uint64_t line = 1;
  std::uint64_t column = 1;
};

class InputFile final : public parseqvm::ByteSource {
 public:
  // The name "-" stands for standard input.
  static constexpr const char* kStandardInput = "-";

  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `name`; on failure returns false and error() tells why.
  bool open(const std::string& name);

  std::size_t read(unsigned char* buffer, std::size_t capacity) override;
  bool failed() const override { return failed_; }

  // The operating system's reason for the failed open or read.
  const std::string& error() const { return error_; }
  // The bytes read so far.
  std::uint64_t size() const { return size_; }
  // Up to the first four bytes of the input.
  const std::vector<unsigned char>& first_bytes() const { return first_; }

  // Where the byte at `offset` is, for an offset no greater than size().
  // Bytes far behind the last read are no longer kept: an offset among them
  // has no position.
  std::optional<Position> position_of(std::uint64_t offset) const;

 private:
  // A run of bytes as one read delivered them, with the count of line ends
  // before it and the offset at which the line holding its first byte began.
  struct Block {
    std::uint64_t start;
    std::uint64_t lines_before;
    std::uint64_t line_start;
    std::vector<unsigned char> bytes;
  };
  // How many bytes behind the last read are kept for positions.
  static constexpr std::size_t kKeptBytes = std::size_t{16} << 20;

  void keep(const unsigned char* bytes, std::size_t count);

  int descriptor_ = -1;
  bool owned_ = false;
  bool failed_ = false;
  std::string error_;
  std::uint64_t size_ = 0;
  std::uint64_t lines_ = 0;       // line ends read
  std::uint64_t line_start_ = 0;  // offset just after the last line end
  std::vector<unsigned char> first_;
  std::deque<Block> blocks_;
  std::size_t kept_ = 0;
};

}  // namespace qvminfo

#endif
