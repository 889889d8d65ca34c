#include "inspection.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

#include "framemap/byte_source.h"
#include "framemap/frame_accounting.h"
#include "framemap/header.h"
#include "framemap/input_stream.h"

namespace qvminfo {
namespace {

constexpr std::int64_t kLargestArray = std::numeric_limits<std::int32_t>::max();
// Room for this many marks at first (under a megabyte), then eight times
// more at each retry: real files need one call.
constexpr std::int64_t kFirstMarkRoom = std::int64_t{1} << 16;
constexpr std::int64_t kGrowth = 8;
// A mark needs a group header of its own: six numbers and the blanks
// between them, at least 11 bytes.
constexpr std::int64_t kSmallestGroupHeader = 11;
// A file whose length cannot be told (a pipe, say) gets room for this many.
constexpr std::int64_t kMarksOfUnknownFile = std::int64_t{1} << 20;

struct FileHeader {
  bool opened = false;
  parseqvm::HeaderStatus status = parseqvm::HeaderStatus::kNotFrameMap;
  parseqvm::Header header;
};

FileHeader read_file_header(const std::string& file) {
  FileHeader result;
  parseqvm::FileByteSource source;
  if (!source.open(file.c_str())) return result;
  result.opened = true;
  constexpr std::size_t kCapacity = 4096;
  std::vector<unsigned char> buffer(
      parseqvm::InputStream::buffer_bytes(kCapacity));
  parseqvm::InputStream in(source, buffer.data(), kCapacity);
  result.status = parseqvm::read_header(in, result.header);
  return result;
}

// The most marks the file can hold, from its length.
std::int64_t most_marks(const std::string& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) return kMarksOfUnknownFile;
  return static_cast<std::int64_t>(
             std::min<std::uintmax_t>(size, kLargestArray)) /
             kSmallestGroupHeader +
         1;
}

std::int32_t array_length(std::int64_t marks) {
  return static_cast<std::int32_t>(std::min(kLargestArray, 2 + 3 * marks));
}

// Calls ParseQVM and returns its result, or -1 when the call failed.
// Element 0 is written only by a successful call, so a call that leaves it
// as it was has failed; since any 32-bit value is a possible frame count,
// a failed-looking call is repeated with another value in element 0.
std::int32_t call(ParseQVMFunction parse, const std::string& file,
                  std::vector<std::int32_t>& out) {
  const std::int32_t length = static_cast<std::int32_t>(out.size());
  for (const std::int32_t before : {-1, 0}) {
    out[0] = before;
    const std::int32_t marks = parse(file.c_str(), out.data(), length);
    if (marks > 0 || out[0] != before) return marks;
  }
  return -1;
}

// Why the library rejected the file, when its header shows it; empty when
// the header was accepted.
std::string header_rejection(const std::string& file) {
  const FileHeader header = read_file_header(file);
  if (!header.opened) return "cannot be opened";
  switch (header.status) {
    case parseqvm::HeaderStatus::kNotFrameMap:
      return "not a frame-map file (the first line is not \"" +
             std::string(parseqvm::kMagic) + "\")";
    case parseqvm::HeaderStatus::kUnsupportedVersion:
      return "unsupported version (only version 1 is read)";
    case parseqvm::HeaderStatus::kAccepted:
      break;
  }
  return "";
}

}  // namespace

std::string field_operation_name(std::int32_t field_operation) {
  switch (parseqvm::field_operation_from(field_operation)) {
    case parseqvm::FieldOperation::kCountPictures:
      return "count pictures";
    case parseqvm::FieldOperation::kShiftFields:
      return "shift fields";
    case parseqvm::FieldOperation::kPairFields:
      break;
  }
  return "pair fields";
}

Inspection inspect(ParseQVMFunction parse, const std::string& file) {
  Inspection inspection;
  inspection.file = file;
  const std::int64_t largest = most_marks(file);
  std::vector<std::int32_t> out;
  for (std::int64_t room = std::min(kFirstMarkRoom, largest);;
       room = std::min(room * kGrowth, largest)) {
    const std::int32_t length = array_length(room);
    out.assign(static_cast<std::size_t>(length), 0);
    const std::int32_t marks = call(parse, file, out);
    if (marks >= 0) {
      inspection.frame_count = static_cast<std::uint32_t>(out[0]);
      inspection.frame_rate = out[1];
      for (std::int32_t n = 0; n < marks; ++n) {
        const std::size_t at = 2 + 3 * static_cast<std::size_t>(n);
        inspection.marks.push_back(
            {out[at], out[at + 1], static_cast<std::uint32_t>(out[at + 2])});
      }
      inspection.field_operation =
          read_file_header(file).header.field_operation;
      return inspection;
    }
    // With a good header, the only failure that a larger array can mend is
    // a lack of room for the marks.
    inspection.error = header_rejection(file);
    if (!inspection.error.empty()) return inspection;
    if (length == kLargestArray) {
      inspection.error = "no room for the marks (too many segment marks)";
      return inspection;
    }
    if (room >= largest) {
      inspection.error =
          "cannot be read to its end (a read error, or more than 2^32 - 1 "
          "pictures or frames)";
      return inspection;
    }
  }
}

}  // namespace qvminfo
