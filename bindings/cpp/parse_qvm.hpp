// parse_qvm.hpp -- _ParseQVM from C++17: parse_qvm.h declares ParseQVM with
// C linkage already; this wrapper sizes the array for the file, tells
// success from failure and keeps the frame count unsigned.
#ifndef PARSE_QVM_HPP
#define PARSE_QVM_HPP

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "parse_qvm.h"

namespace parse_qvm {

struct Mark {
  std::int32_t id_first;
  std::int32_t id_second;
  std::uint32_t start_frame;  // a frame number: unsigned like the frame count
};

struct Result {
  std::uint32_t frame_count;  // unsigned: may pass 2^31
  std::int32_t frame_rate;    // as the file writes it; no unit
  std::vector<Mark> marks;
};

// The most marks a file of `size` bytes can hold: each needs a group header
// of six numbers, each a digit with a blank or sign before it.
inline std::uintmax_t max_marks(std::uintmax_t size) { return size / 12 + 1; }

// The results, or nothing when the library rejects the file. `parse` is
// ParseQVM itself or the pointer that GetProcAddress or dlsym gave.
inline std::optional<Result> parse(const char* path,
                                   ParseQVMFunction parse = ParseQVM) {
  constexpr std::uintmax_t kMostMarks = (INT32_MAX - 2) / 3;
  std::uintmax_t marks = 16;
  for (;;) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    const std::uintmax_t limit = max_marks(error ? 0 : size);
    marks = std::min({marks, limit, kMostMarks});
    const auto out_len = static_cast<std::int32_t>(2 + 3 * marks);
    // Element 0 is written only on success; a value still there is checked
    // by a second call with another pre-fill.
    std::vector<std::int32_t> out(static_cast<std::size_t>(out_len), -1);
    std::int32_t count = parse(path, out.data(), out_len);
    bool written = count > 0 || out[0] != -1;
    bool header_read = out[1] != -1;
    if (!written) {
      out.assign(out.size(), 0);
      count = parse(path, out.data(), out_len);
      written = count > 0 || out[0] != 0;
      header_read = header_read || out[1] != 0;
    }
    if (written) {
      Result result{static_cast<std::uint32_t>(out[0]), out[1], {}};
      for (std::size_t n = 0; n < static_cast<std::size_t>(count); ++n) {
        result.marks.push_back({out[2 + 3 * n], out[3 + 3 * n],
                                static_cast<std::uint32_t>(out[4 + 3 * n])});
      }
      return result;
    }
    // More room helps only a file whose header was read and that may hold
    // more marks than there was room for.
    if (!header_read || marks >= limit || marks >= kMostMarks)
      return std::nullopt;
    marks *= 16;
  }
}

}  // namespace parse_qvm

#endif  // PARSE_QVM_HPP
