// Feeds arbitrary bytes to the library through a file, with an array length
// taken from the input, and checks what a host relies on:
//   - the result is 0 or the number of marks, and nothing outside the
//     array is written (guard elements on both sides);
//   - a call that fails before its header is accepted touches nothing, and
//     element 1 holds the header's frame rate once it is accepted, both as
//     the header is read here, apart from the library's reader;
//   - a call with a short array gives exactly the prefix of what a call with
//     ample room gives: it succeeds when every mark fits, and otherwise
//     fails with the marks that fit written and element 0 untouched;
//   - the walk with every kernel set this processor runs, the fallback
//     among them, on chunks of a size taken from the input, gives the
//     library's frame count and marks.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framemap/byte_source.h"
#include "framemap/entry_walk.h"
#include "framemap/header.h"
#include "framemap/input_stream.h"
#include "kernels/selection.h"
#include "parse_qvm.h"
#include "testing/collected_marks.h"
#include "testing/guarded_call.h"
#include "testing/memory_byte_source.h"

namespace {

using parseqvm_tests::guarded_call;
using parseqvm_tests::kUntouched;
using parseqvm_tests::Outcome;

const std::string& file_path() {
  static const std::string path = [] {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder != nullptr ? folder : "/tmp") +
                          "/parseqvm-fuzz-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) std::abort();
    close(fd);
    return pattern;
  }();
  return path;
}

void check(bool condition) {
  if (!condition) std::abort();
}

// A call with an array of `out_len` between guards, which it must leave
// as they were.
Outcome call(std::int32_t out_len) {
  const Outcome outcome = guarded_call(ParseQVM, file_path(), out_len);
  check(outcome.result >= 0);
  check(outcome.guards_untouched());
  return outcome;
}

// The header as its rules read it, written here apart from the library's
// reader so that a fault there shows: whether it is accepted, and the
// Frame_Rate number (0 when that line cannot be read). The input ends at
// the first byte 0x1A; each step goes on from where the one before stopped.
struct HeaderAsWritten {
  bool accepted = false;
  std::int32_t frame_rate = 0;
};

class HeaderCursor {
 public:
  explicit HeaderCursor(const std::string& bytes)
      : bytes_(bytes), end_(std::min(bytes.find('\x1A'), bytes.size())) {}

  void skip_whitespace() {
    while (at_ < end_ && (bytes_[at_] == ' ' ||
                          (bytes_[at_] >= '\t' && bytes_[at_] <= '\r'))) {
      ++at_;
    }
  }
  // Each character in turn; those that matched stay consumed.
  bool literal(const char* text) {
    for (; *text != '\0'; ++text, ++at_) {
      if (at_ == end_ || bytes_[at_] != *text) return false;
    }
    return true;
  }
  // Whitespace, an optional sign, then digits modulo 2^32; stores the value
  // only when a digit was read.
  bool decimal(std::int32_t& value) {
    skip_whitespace();
    const bool negative = at_ < end_ && bytes_[at_] == '-';
    if (at_ < end_ && (bytes_[at_] == '-' || bytes_[at_] == '+')) ++at_;
    std::uint32_t number = 0;
    const std::size_t digits = at_;
    for (; at_ < end_ && bytes_[at_] >= '0' && bytes_[at_] <= '9'; ++at_) {
      number = number * 10u + static_cast<std::uint32_t>(bytes_[at_] - '0');
    }
    if (at_ == digits) return false;
    value = static_cast<std::int32_t>(negative ? 0u - number : number);
    return true;
  }

 private:
  const std::string& bytes_;
  std::size_t end_;
  std::size_t at_ = 0;
};

HeaderAsWritten header_as_written(const std::string& bytes) {
  HeaderCursor in(bytes);
  std::int32_t version = 0;
  if (!in.literal("QuorvelFrameMap") || !in.decimal(version) || version != 1) {
    return {};
  }
  in.skip_whitespace();
  std::int32_t field_operation = 0;
  if (in.literal("Field_Operation=") && in.decimal(field_operation)) {
    in.skip_whitespace();
  }
  HeaderAsWritten header;
  header.accepted = true;
  if (in.literal("Frame_Rate=")) in.decimal(header.frame_rate);
  return header;
}

}  // namespace

// A kernel set that this processor cannot run goes unfuzzed: said once, in
// the line that the test script's summary counts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (std::size_t k = 0; k < parseqvm::built_kernel_set_count(); ++k) {
    const parseqvm::BuiltKernelSet set = parseqvm::built_kernel_set(k);
    if (!set.runs_here) {
      std::fprintf(stderr,
                   "SKIPPED kernel set %s: this processor cannot run it\n",
                   set.kernels->name);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::int32_t out_len = static_cast<std::int32_t>(data[0] % 48) - 3;
  const std::uint8_t* file = data + 1;
  const std::size_t file_size = size - 1;

  std::FILE* stream = std::fopen(file_path().c_str(), "wb");
  check(stream != nullptr);
  check(std::fwrite(file, 1, file_size, stream) == file_size);
  check(std::fclose(stream) == 0);

  const std::string bytes(reinterpret_cast<const char*>(file), file_size);
  const HeaderAsWritten header = header_as_written(bytes);

  const Outcome small = call(out_len);
  if (out_len < 2 || !header.accepted) {
    check(small.result == 0);
    check(small.all_untouched());
    return 0;
  }
  check(small.out(1) == header.frame_rate);

  // Ample room: every mark needs a group header of at least 11 bytes.
  const std::int32_t ample =
      static_cast<std::int32_t>(5 + 3 * (file_size / 11 + 1));
  const Outcome full = call(ample);
  check(full.out(0) != kUntouched);  // a small file always succeeds
  const std::int32_t marks = full.result;
  check(2 + 3 * marks <= ample);

  const bool fits = 2 + 3 * marks <= out_len;
  const std::int32_t marks_written = fits ? marks : (out_len - 2) / 3;
  const std::int32_t written = 2 + 3 * marks_written;
  check(small.result == (fits ? marks : 0));
  check(small.out(0) == (fits ? full.out(0) : kUntouched));
  for (std::int32_t i = 1; i < out_len; ++i) {
    const auto element = static_cast<std::size_t>(i);
    check(small.out(element) == (i < written ? full.out(element) : kUntouched));
  }

  // Every kernel set this processor runs, through the walk on chunks of the
  // fuzzer's choosing, gives the library's results.
  const std::size_t chunk = 1 + data[0] % 97;
  for (std::size_t k = 0; k < parseqvm::built_kernel_set_count(); ++k) {
    const parseqvm::BuiltKernelSet set = parseqvm::built_kernel_set(k);
    if (!set.runs_here) continue;
    parseqvm_tests::MemoryByteSource walked(bytes, chunk);
    std::vector<unsigned char> chunks(
        parseqvm::InputStream::buffer_bytes(chunk));
    parseqvm::InputStream reader(walked, chunks.data(), chunk);
    parseqvm::Header walked_header;
    check(parseqvm::read_header(reader, walked_header) ==
          parseqvm::HeaderStatus::kAccepted);
    check(walked_header.frame_rate == header.frame_rate);
    parseqvm_tests::CollectedMarks walked_marks;
    parseqvm::WalkOptions options;
    options.kernels = set.kernels;
    const parseqvm::WalkResult walk = parseqvm::walk_entries(
        reader, walked_marks,
        parseqvm::field_operation_from(walked_header.field_operation), options);
    check(walk.ok());
    check(static_cast<std::int32_t>(walk.frame_count) == full.out(0));
    check(static_cast<std::int32_t>(walked_marks.marks.size()) == full.result);
    for (std::size_t m = 0; m < walked_marks.marks.size(); ++m) {
      check(walked_marks.marks[m].ids.id_first == full.out(2 + 3 * m));
      check(walked_marks.marks[m].ids.id_second == full.out(3 + 3 * m));
      check(static_cast<std::int32_t>(walked_marks.marks[m].start_frame) ==
            full.out(4 + 3 * m));
    }
  }
  return 0;
}
