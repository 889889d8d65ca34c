// The Windows side of the benchmark: loads _ParseQVM.dll as a host does,
// and for each file times ParseQVM and a raw read of the same file in this
// same process, so that the ratio of the two leaves out whatever the
// emulator or the machine adds to both. Several DLLs (of two revisions, say)
// are timed side by side in the one process, which makes their comparison
// steady too: the speed of a process under wine varies from one to the next.
//
//   bench_host REPETITIONS FILE DLL...
//     one line per DLL, in their order: the call's result, frame count,
//     frame rate and a hash of the marks, then the best seconds of its
//     ParseQVM and of the raw read over the repetitions, and the file's
//     bytes. The DLLs are timed in turn in every repetition, side by side.
//   bench_host --peak-memory DLL FILE
//     the peak working set of this process, in KiB, after one call
//
// The raw read is ReadFile into a buffer of 256 KiB, the read size of the
// library's own reader, with no buffering of the C runtime in between.
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "parse_qvm.h"
#include "testing/library_loader.h"

namespace {

constexpr DWORD kReadSize = 256 * 1024;

// Room for a million marks, allocated once so that no call pays for it.
std::vector<std::int32_t>& result_array() {
  static std::vector<std::int32_t> out(2 + 3 * 1000000);
  return out;
}

struct CallResults {
  std::int32_t result = 0;
  std::uint32_t frame_count = 0;
  std::int32_t frame_rate = 0;
  std::uint64_t marks_hash = 0;
};

// FNV-1a over the marks' elements; the Linux side hashes the same way.
std::uint64_t hash_marks(const std::int32_t* marks, std::int32_t count) {
  std::uint64_t hash = 14695981039346656037u;
  for (std::int32_t i = 0; i < 3 * count; ++i) {
    hash = (hash ^ static_cast<std::uint32_t>(marks[i])) * 1099511628211u;
  }
  return hash;
}

CallResults call(ParseQVMFunction parse, const char* path) {
  std::vector<std::int32_t>& out = result_array();
  out[0] = -1;
  out[1] = 0;
  CallResults results;
  results.result =
      parse(path, out.data(), static_cast<std::int32_t>(out.size()));
  results.frame_count = static_cast<std::uint32_t>(out[0]);
  results.frame_rate = out[1];
  results.marks_hash =
      hash_marks(out.data() + 2, results.result > 0 ? results.result : 0);
  return results;
}

// The file's bytes read into memory and nothing else; returns the count.
std::uint64_t raw_read(const char* path) {
  static std::vector<char> buffer(kReadSize);
  const HANDLE file =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  std::uint64_t total = 0;
  DWORD got = 0;
  while (ReadFile(file, buffer.data(), kReadSize, &got, nullptr) && got > 0) {
    total += got;
  }
  CloseHandle(file);
  return total;
}

double seconds_now() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / frequency;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--peak-memory") == 0) {
    const parseqvm_tests::LoadedLibrary library(argv[2]);
    const ParseQVMFunction parse = library.parse();
    if (parse == nullptr) return 1;
    call(parse, argv[3]);
    PROCESS_MEMORY_COUNTERS counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters,
                              sizeof counters)) {
      return 1;
    }
    std::printf(
        "%llu\n",
        static_cast<unsigned long long>(counters.PeakWorkingSetSize) / 1024);
    return 0;
  }
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: bench_host REPETITIONS FILE DLL...\n"
                 "       bench_host --peak-memory DLL FILE\n");
    return 2;
  }
  const int repetitions = std::max(1, std::atoi(argv[1]));
  const char* path = argv[2];
  std::deque<parseqvm_tests::LoadedLibrary> loaded;
  std::vector<ParseQVMFunction> libraries;
  for (int i = 3; i < argc; ++i) {
    loaded.emplace_back(argv[i]);
    libraries.push_back(loaded.back().parse());
    if (libraries.back() == nullptr) {
      std::fprintf(stderr, "cannot load ParseQVM from %s: %s\n", argv[i],
                   loaded.back().error().c_str());
      return 1;
    }
  }
  const std::uint64_t bytes = raw_read(path);  // also warms the cache
  std::vector<CallResults> results;
  for (const ParseQVMFunction parse : libraries) {
    results.push_back(call(parse, path));
  }
  // Each round times every library and the raw read once, one after the
  // other, so that they share whatever the machine does meanwhile.
  std::vector<double> best_parse(libraries.size(), 1e30);
  double best_raw = 1e30;
  for (int round = 0; round < repetitions; ++round) {
    for (std::size_t i = 0; i < libraries.size(); ++i) {
      const double start = seconds_now();
      call(libraries[i], path);
      best_parse[i] = std::min(best_parse[i], seconds_now() - start);
    }
    const double start = seconds_now();
    raw_read(path);
    best_raw = std::min(best_raw, seconds_now() - start);
  }
  for (std::size_t i = 0; i < libraries.size(); ++i) {
    std::printf("%d %u %d %016llx %.9f %.9f %llu\n", results[i].result,
                results[i].frame_count, results[i].frame_rate,
                static_cast<unsigned long long>(results[i].marks_hash),
                best_parse[i], best_raw,
                static_cast<unsigned long long>(bytes));
  }
  return 0;
}
