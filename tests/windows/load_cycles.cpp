// A plugin-style host: loads _ParseQVM.dll, makes one call and frees it,
// again and again in one process. Loading and freeing the library must
// leave nothing behind, so from an early cycle on the process's committed
// memory, the bytes busy in its heaps, the next free handle and the next
// free TLS index stay where they are. The early cycles are left out of the
// comparison: the loader and the C runtime settle their own caches then.
//
// Usage: windows_load_cycles DLL [CYCLES]
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cases/behaviour_cases.h"
#include "cases/case_runner.h"
#include "parse_qvm.h"
#include "testing/library_loader.h"

namespace {

constexpr long kFirstCompared = 100;
constexpr std::int64_t kMostGrowth = 1024 * 1024;

struct Sample {
  std::int64_t committed = 0;
  std::int64_t heap_busy = 0;
  std::int64_t handle = 0;
  std::int64_t tls_index = 0;
};

// The bytes in busy blocks across every heap of the process.
std::int64_t heap_busy_bytes() {
  std::vector<HANDLE> heaps(256);
  const DWORD count =
      GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  std::int64_t busy = 0;
  for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
    PROCESS_HEAP_ENTRY entry = {};
    if (!HeapLock(heaps[i])) continue;
    while (HeapWalk(heaps[i], &entry)) {
      if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) busy += entry.cbData;
    }
    HeapUnlock(heaps[i]);
  }
  return busy;
}

// The bytes of committed private memory in the process's address space.
std::int64_t committed_bytes() {
  std::int64_t committed = 0;
  const char* address = nullptr;
  MEMORY_BASIC_INFORMATION region = {};
  while (VirtualQuery(address, &region, sizeof(region)) == sizeof(region)) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
      committed += static_cast<std::int64_t>(region.RegionSize);
    }
    const char* next =
        static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    if (next <= address) break;
    address = next;
  }
  return committed;
}

Sample take_sample() {
  Sample sample;
  sample.committed = committed_bytes();
  sample.heap_busy = heap_busy_bytes();
  // Handles and TLS indexes are handed out lowest free first: one that a
  // load took and never gave back moves the next one up.
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  sample.handle =
      static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(event));
  if (event != nullptr) CloseHandle(event);
  const DWORD index = TlsAlloc();
  sample.tls_index = static_cast<std::int64_t>(index);
  if (index != TLS_OUT_OF_INDEXES) TlsFree(index);
  return sample;
}

void print_sample(long cycle, const Sample& sample) {
  std::printf(
      "cycle %5ld: committed %lld bytes, heap busy %lld bytes, next handle "
      "%lld, "
      "next TLS index %lld\n",
      cycle, static_cast<long long>(sample.committed),
      static_cast<long long>(sample.heap_busy),
      static_cast<long long>(sample.handle),
      static_cast<long long>(sample.tls_index));
}

// One load, one call, one free. Returns an empty string when all three
// worked and the call gave the file's result.
std::string cycle_once(const char* dll, const std::string& path) {
  parseqvm_tests::LoadedLibrary library(dll);
  const ParseQVMFunction parse = library.parse();
  std::string problem;
  if (parse == nullptr) {
    problem = library.error();
  } else {
    std::int32_t out[20] = {};
    const std::int32_t result = parse(path.c_str(), out, 20);
    if (result != 2 || out[0] != 5 || out[1] != 25) problem = "wrong result";
  }
  if (!library.unload()) problem += " FreeLibrary failed";
  return problem;
}

}  // namespace

int main(int argc, char** argv) {
  const char* dll = argc > 1 ? argv[1] : "_ParseQVM.dll";
  const long cycles = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 5000;
  if (cycles <= kFirstCompared) {
    std::printf("need more than %ld cycles\n", kFirstCompared);
    return 1;
  }

  char base[MAX_PATH + 1] = {};
  if (GetTempPathA(MAX_PATH, base) == 0) return 1;
  const std::string path = std::string(base) + "parseqvm-cycles-" +
                           std::to_string(GetCurrentProcessId()) + ".qvm";
  if (!parseqvm_tests::write_file(path, parseqvm_tests::example_file(0))) {
    std::printf("cannot write %s\n", path.c_str());
    return 1;
  }

  // The first line also gives stdout its buffer before any sample is taken.
  std::printf("%s: %ld cycles of load, call and free\n", dll, cycles);
  Sample first;
  Sample last;
  int failed = 0;
  for (long cycle = 1; cycle <= cycles; ++cycle) {
    const std::string problem = cycle_once(dll, path);
    if (!problem.empty()) {
      std::printf("FAILED cycle %ld: %s\n", cycle, problem.c_str());
      ++failed;
      break;
    }
    if (cycle == kFirstCompared) first = take_sample();
    if (cycle % 1000 == 0 || cycle == kFirstCompared || cycle == cycles) {
      last = take_sample();
      print_sample(cycle, last);
    }
  }
  DeleteFileA(path.c_str());

  if (failed == 0) {
    const std::int64_t committed = last.committed - first.committed;
    const std::int64_t heap = last.heap_busy - first.heap_busy;
    std::printf(
        "from cycle %ld to %ld: committed %+lld bytes, heap busy %+lld bytes, "
        "next handle %+lld, next TLS index %+lld\n",
        kFirstCompared, cycles, static_cast<long long>(committed),
        static_cast<long long>(heap),
        static_cast<long long>(last.handle - first.handle),
        static_cast<long long>(last.tls_index - first.tls_index));
    if (committed >= kMostGrowth || heap >= kMostGrowth) {
      std::printf("FAILED memory grows across the cycles\n");
      ++failed;
    }
    if (last.handle != first.handle || last.tls_index != first.tls_index) {
      std::printf("FAILED handles or TLS indexes grow across the cycles\n");
      ++failed;
    }
  }
  std::printf("%d passed, %d failed\n", failed == 0 ? 1 : 0, failed);
  return failed == 0 ? 0 : 1;
}
