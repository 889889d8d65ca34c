/*
 * Reads an input in blocks and can later turn a byte offset into a line and column. open() must
 * succeed first, and each read() then passes its bytes to keep(), which stores a copy and moves
 * the running line counters on. position_of() finds the stored block that holds an offset and
 * counts line ends from that block's start.
 */
#include "input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform.h"

namespace qvminfo {

InputFile::~InputFile() {
  // Only a descriptor that open() got by name is closed; standard input stays open.
  if (owned_ && descriptor_ >= 0) close_descriptor(descriptor_);
}

bool InputFile::open(const std::string& name) {
  if (name == kStandardInput) {
    descriptor_ = standard_input();
    return true;
  }
  errno = 0;
  descriptor_ = open_for_reading(name);
  if (descriptor_ < 0) {
    error_ = std::strerror(errno);
    return false;
  }
  owned_ = true;
  return true;
}

std::size_t InputFile::read(unsigned char* buffer, std::size_t capacity) {
  // A failure is final: later calls return 0, as at the end of input, so callers need failed() to
  // tell the two apart.
  if (failed_) return 0;
  errno = 0;
  const long count = read_some(descriptor_, buffer, capacity);
  if (count < 0) {
    failed_ = true;
    error_ = std::strerror(errno != 0 ? errno : EIO);
    return 0;
  }
  keep(buffer, static_cast<std::size_t>(count));
  return static_cast<std::size_t>(count);
}

void InputFile::keep(const unsigned char* bytes, std::size_t count) {
  if (count == 0) return;
  for (std::size_t n = 0; first_.size() < 4 && n < count; ++n) {
    first_.push_back(bytes[n]);
  }
  // The block must record the counters as they stand before the loop below counts its own line
  // ends.
  blocks_.push_back({size_, lines_, line_start_,
                     std::vector<unsigned char>(bytes, bytes + count)});
  kept_ += count;
  const unsigned char* const end = bytes + count;
  for (const unsigned char* at = bytes;;) {
    const void* found =
        std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    if (found == nullptr) break;
    at = static_cast<const unsigned char*>(found) + 1;
    ++lines_;
    line_start_ = size_ + static_cast<std::uint64_t>(at - bytes);
  }
  size_ += count;
  // The oldest block goes only while the others still hold kKeptBytes, and two blocks stay
  // whatever their size.
  while (blocks_.size() > 2 &&
         kept_ - blocks_.front().bytes.size() >= kKeptBytes) {
    kept_ -= blocks_.front().bytes.size();
    blocks_.pop_front();
  }
}

std::optional<Position> InputFile::position_of(std::uint64_t offset) const {
  if (offset >= size_) {
    if (offset > size_) return std::nullopt;
    return Position{lines_ + 1, offset - line_start_ + 1};
  }
  const auto block =
      std::find_if(blocks_.rbegin(), blocks_.rend(),
                   [offset](const Block& b) { return b.start <= offset; });
  if (block == blocks_.rend() || offset >= block->start + block->bytes.size()) {
    return std::nullopt;
  }
  std::uint64_t lines = block->lines_before;
  std::uint64_t line_start = block->line_start;
  const std::size_t within = static_cast<std::size_t>(offset - block->start);
  for (std::size_t n = 0; n < within; ++n) {
    if (block->bytes[n] == '\n') {
      ++lines;
      line_start = block->start + n + 1;
    }
  }
  return Position{lines + 1, offset - line_start + 1};
}

}  // namespace qvminfo
