// parse_qvm.hpp -- _ParseQVM from C++17: parse_qvm.h declares ParseQVM with
// C linkage already; this wrapper sizes the array for the file, tells
// success from failure and keeps the frame count unsigned.
#ifndef PARSE_QVM_HPP
#define PARSE_QVM_HPP

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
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

// Room for this many marks in the first call on a file, and in the one call
// on a stream (12 MiB of array).
inline constexpr std::uintmax_t kFirstRoom = 1048576;
// The most marks an out_len of type int32_t has room for.
inline constexpr std::uintmax_t kMostMarks = (INT32_MAX - 2) / 3;

// The most marks a file of `size` bytes can hold: each needs a group header
// of six numbers, each a digit with a blank or sign before it.
inline std::uintmax_t max_marks(std::uintmax_t size) {
  return std::min(size / 12 + 1, kMostMarks);
}

// Whether path begins with \\.\ (or //./) on Windows: the device namespace
// of named pipes and devices, where asking about a name may already open it.
inline bool in_device_namespace([[maybe_unused]] const char* path) {
#if defined(_WIN32)
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  return separator(path[0]) && separator(path[1]) && path[2] == '.' &&
         separator(path[3]);
#else
  return false;
#endif
}

// One call with room for `marks` marks, element 0 (and 1) pre-set to `fill`.
// Element 0 is written only on success, so a changed element 0, or any
// mark, is a success; an unchanged one is a failure, unless the real frame
// count equals `fill`.
inline std::optional<Result> try_parse(ParseQVMFunction parse, const char* path,
                                       std::uintmax_t marks,
                                       std::int32_t fill) {
  const auto out_len = static_cast<std::int32_t>(2 + 3 * marks);
  // Left uninitialised: only what the call writes is read.
  const std::unique_ptr<std::int32_t[]> out(
      new (std::nothrow) std::int32_t[static_cast<std::size_t>(out_len)]);
  if (!out) return std::nullopt;
  out[0] = fill;
  out[1] = fill;
  const std::int32_t count = parse(path, out.get(), out_len);
  if (count <= 0 && out[0] == fill) return std::nullopt;
  Result result{static_cast<std::uint32_t>(out[0]), out[1], {}};
  for (std::size_t n = 0; n < static_cast<std::size_t>(count); ++n) {
    result.marks.push_back({out[2 + 3 * n], out[3 + 3 * n],
                            static_cast<std::uint32_t>(out[4 + 3 * n])});
  }
  return result;
}

// The results, or nothing when the library rejects the file. `parse` is
// ParseQVM itself or the pointer that GetProcAddress or dlsym gave.
//
// A regular file is read at most twice: first with room for as many marks
// as it can hold, at most kFirstRoom; when that is not a success, once more
// with room for all it can hold and the other pre-fill, which tells a frame
// count equal to the first pre-fill from a failure. Anything else is read
// once, with room for kFirstRoom marks: a stream cannot be read again, and
// a pipe whose writer stays open has no end to copy up to.
inline std::optional<Result> parse(const char* path,
                                   ParseQVMFunction parse = ParseQVM) {
  std::error_code error;
  const bool regular = !in_device_namespace(path) &&
                       std::filesystem::is_regular_file(path, error);
  const std::uintmax_t size =
      regular ? std::filesystem::file_size(path, error) : 0;
  if (!regular || error) return try_parse(parse, path, kFirstRoom, -1);
  const std::uintmax_t bound = max_marks(size);
  if (auto result = try_parse(parse, path, std::min(bound, kFirstRoom), -1))
    return result;
  return try_parse(parse, path, bound, 0);
}

}  // namespace parse_qvm

#endif  // PARSE_QVM_HPP
