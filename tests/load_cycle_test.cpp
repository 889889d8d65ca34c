// A plugin-style host on Linux: opens the shared library, makes one call and
// closes it, thousands of times in one process. Loading and unloading the
// library must leave nothing behind: the library really goes at each close,
// and from an early cycle on the heap in use, the address space, the
// mappings and the open descriptors stay where they are. The early cycles
// are left out: the dynamic loader settles its own caches then.
//
// A program of its own, so that no other test holds the library open.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "cases/behaviour_cases.h"
#include "cases/case_runner.h"
#include "parse_qvm.h"
#include "testing/library_loader.h"
#include "testing/open_descriptors.h"
#include "testing/temp_folder.h"

namespace parseqvm_tests {
namespace {

// A sanitizer's runtime maps shadow memory for each load and keeps freed
// blocks in quarantine, so under a sanitizer only the unloading and the
// descriptors say something about the library (and the leak checker at exit
// reports any block it left behind).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kFootprintIsTheLibrarys = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kFootprintIsTheLibrarys = false;
#else
constexpr bool kFootprintIsTheLibrarys = true;
#endif
#else
constexpr bool kFootprintIsTheLibrarys = true;
#endif

constexpr int kCycles = 5000;
constexpr int kFirstCompared = 100;
constexpr std::int64_t kMostGrowth = 1024 * 1024;

struct Sample {
  std::int64_t heap_in_use = 0;
  std::int64_t address_space = 0;
  std::int64_t mappings = 0;
  std::int64_t descriptors = 0;
};

Sample take_sample() {
  Sample sample;
  const struct mallinfo2 heap = mallinfo2();
  sample.heap_in_use = static_cast<std::int64_t>(heap.uordblks + heap.hblkhd);
  std::ifstream statm("/proc/self/statm");
  std::int64_t pages = 0;
  statm >> pages;
  sample.address_space = pages * sysconf(_SC_PAGESIZE);
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) ++sample.mappings;
  sample.descriptors = static_cast<std::int64_t>(open_descriptors());
  return sample;
}

// One open, one call, one close; an empty string when all three worked, the
// call gave the file's result and the library was unloaded.
std::string cycle_once(const std::string& path) {
  LoadedLibrary library(PARSEQVM_LIBRARY_PATH);
  const ParseQVMFunction parse = library.parse();
  std::string problem;
  if (parse == nullptr) {
    problem = library.error();
  } else {
    std::int32_t out[20] = {};
    const std::int32_t result = parse(path.c_str(), out, 20);
    if (result != 2 || out[0] != 5 || out[1] != 25) problem = "wrong result";
  }
  if (!library.unload()) problem += " dlclose failed";
  // Asking for the library without loading it finds it only if it stayed.
  if (void* still = dlopen(PARSEQVM_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD)) {
    dlclose(still);
    problem += " the library stayed loaded after dlclose";
  }
  return problem;
}

TEST(LoadCycles, ThousandsOfOpenCallCloseCyclesLeaveNothingBehind) {
  TempFolder folder;
  const std::string path = folder.file("example.qvm");
  ASSERT_TRUE(write_file(path, example_file(0)));

  Sample first;
  for (int cycle = 1; cycle <= kCycles; ++cycle) {
    const std::string problem = cycle_once(path);
    ASSERT_EQ(problem, "") << "cycle " << cycle;
    if (cycle == kFirstCompared) first = take_sample();
  }
  const Sample last = take_sample();
  std::printf(
      "from cycle %d to %d: heap in use %+lld bytes, address space %+lld "
      "bytes, mappings %+lld, descriptors %+lld\n",
      kFirstCompared, kCycles,
      static_cast<long long>(last.heap_in_use - first.heap_in_use),
      static_cast<long long>(last.address_space - first.address_space),
      static_cast<long long>(last.mappings - first.mappings),
      static_cast<long long>(last.descriptors - first.descriptors));
  EXPECT_EQ(last.descriptors, first.descriptors);
  if (kFootprintIsTheLibrarys) {
    EXPECT_LT(last.heap_in_use - first.heap_in_use, kMostGrowth);
    EXPECT_LT(last.address_space - first.address_space, kMostGrowth);
    EXPECT_EQ(last.mappings, first.mappings);
  }
}

}  // namespace
}  // namespace parseqvm_tests
