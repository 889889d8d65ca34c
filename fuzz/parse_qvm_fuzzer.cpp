// Feeds arbitrary bytes to the library through a file, with an array length
// taken from the input, and checks what a host relies on:
//   - the result is 0 or the number of marks, and nothing outside the
//     array is written (guard elements on both sides);
//   - a call that fails before its header is accepted touches nothing;
//   - element 1 holds the header's frame rate once the header is accepted;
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
#include "testing/memory_byte_source.h"

namespace {

constexpr std::int32_t kUntouched = 0x7EADBEEF;  // no small file yields it
constexpr std::size_t kGuard = 8;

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

struct Call {
  std::int32_t result;
  std::vector<std::int32_t> array;  // guards, then out_len elements, guards
  const std::int32_t* out() const { return array.data() + kGuard; }
};

Call call(std::int32_t out_len) {
  const std::size_t length =
      out_len > 0 ? static_cast<std::size_t>(out_len) : 0;
  Call c{0, std::vector<std::int32_t>(length + 2 * kGuard, kUntouched)};
  c.result = ParseQVM(file_path().c_str(), c.array.data() + kGuard, out_len);
  check(c.result >= 0);
  for (std::size_t i = 0; i < kGuard; ++i) {
    check(c.array[i] == kUntouched);
    check(c.array[kGuard + length + i] == kUntouched);
  }
  return c;
}

bool untouched(const Call& c) {
  return std::all_of(c.array.begin(), c.array.end(),
                     [](std::int32_t e) { return e == kUntouched; });
}

}  // namespace

// A kernel set that this processor cannot run goes unfuzzed: said once, in
// the line that the test script's summary counts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const parseqvm::BuiltKernelSets built = parseqvm::built_kernel_sets();
  for (std::size_t k = 0; k < built.count; ++k) {
    if (!built.sets[k].runs_here) {
      std::fprintf(stderr,
                   "SKIPPED kernel set %s: this processor cannot run it\n",
                   built.sets[k].kernels->name);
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
  parseqvm::Header header;
  std::vector<unsigned char> buffer(parseqvm::InputStream::buffer_bytes(4096));
  parseqvm_tests::MemoryByteSource source(bytes, 4096);
  parseqvm::InputStream in(source, buffer.data(), 4096);
  const bool accepted =
      parseqvm::read_header(in, header) == parseqvm::HeaderStatus::kAccepted;

  const Call small = call(out_len);
  if (out_len < 2 || !accepted) {
    check(small.result == 0);
    check(untouched(small));
    return 0;
  }
  check(small.out()[1] == header.frame_rate);

  // Ample room: every mark needs a group header of at least 11 bytes.
  const std::int32_t ample =
      static_cast<std::int32_t>(5 + 3 * (file_size / 11 + 1));
  const Call full = call(ample);
  check(full.out()[0] != kUntouched);  // a small file always succeeds
  const std::int32_t marks = full.result;
  check(2 + 3 * marks <= ample);

  const bool fits = 2 + 3 * marks <= out_len;
  const std::int32_t marks_written = fits ? marks : (out_len - 2) / 3;
  const std::int32_t written = 2 + 3 * marks_written;
  check(small.result == (fits ? marks : 0));
  check(small.out()[0] == (fits ? full.out()[0] : kUntouched));
  for (std::int32_t i = 1; i < out_len; ++i) {
    check(small.out()[i] == (i < written ? full.out()[i] : kUntouched));
  }

  // Every kernel set this processor runs, through the walk on chunks of the
  // fuzzer's choosing, gives the library's results.
  const std::size_t chunk = 1 + data[0] % 97;
  const parseqvm::BuiltKernelSets built = parseqvm::built_kernel_sets();
  for (std::size_t k = 0; k < built.count; ++k) {
    if (!built.sets[k].runs_here) continue;
    parseqvm_tests::MemoryByteSource walked(bytes, chunk);
    std::vector<unsigned char> chunks(
        parseqvm::InputStream::buffer_bytes(chunk));
    parseqvm::InputStream reader(walked, chunks.data(), chunk);
    parseqvm::Header walked_header;
    check(parseqvm::read_header(reader, walked_header) ==
          parseqvm::HeaderStatus::kAccepted);
    parseqvm_tests::CollectedMarks walked_marks;
    parseqvm::WalkOptions options;
    options.kernels = built.sets[k].kernels;
    const parseqvm::WalkResult walk = parseqvm::walk_entries(
        reader, walked_marks,
        parseqvm::field_operation_from(walked_header.field_operation), options);
    check(walk.ok());
    check(static_cast<std::int32_t>(walk.frame_count) == full.out()[0]);
    check(static_cast<std::int32_t>(walked_marks.marks.size()) == full.result);
    for (std::size_t m = 0; m < walked_marks.marks.size(); ++m) {
      check(walked_marks.marks[m].id_first == full.out()[2 + 3 * m]);
      check(walked_marks.marks[m].id_second == full.out()[3 + 3 * m]);
      check(static_cast<std::int32_t>(walked_marks.marks[m].start_frame) ==
            full.out()[4 + 3 * m]);
    }
  }
  return 0;
}
