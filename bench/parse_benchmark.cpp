// How fast ParseQVM reads a file, side by side with the cost floor (reading
// the file's bytes with read() into a buffer) and with a naive stdio reader,
// on generated files of 1, 10 and 50 million pictures under each field
// operation. Before timing, ParseQVM and the naive reader must agree on
// every result. Afterwards the ratios are printed, with the peak memory of
// a call on a 10-picture and on the largest file.
//
//   parse_benchmark [--smoke] [--data DIR] [--pictures N,N,...]
//                   [Google Benchmark flags]
//
// --smoke uses a 10,000-picture file and a minimal run, to check that the
// benchmark works; its figures mean nothing. --pictures chooses the file
// sizes (default 1, 10 and 50 million). Files are generated into DIR (a
// temporary folder by default) when missing.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/frame_map_generator.h"
#include "naive_reader.h"
#include "parse_qvm.h"

namespace {

using parseqvm_bench::ParseResults;

ParseQVMFunction load_library() {
  void* library = dlopen(PARSEQVM_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  return reinterpret_cast<ParseQVMFunction>(dlsym(library, "ParseQVM"));
}

ParseQVMFunction parse_qvm = nullptr;

// Room for a million marks, allocated once so that no call pays for it.
std::vector<std::int32_t>& result_array() {
  static std::vector<std::int32_t> out(2 + 3 * 1000000);
  return out;
}

ParseResults library_read(const std::string& path) {
  std::vector<std::int32_t>& out = result_array();
  out[0] = -1;
  const std::int32_t marks = parse_qvm(path.c_str(), out.data(),
                                       static_cast<std::int32_t>(out.size()));
  ParseResults results;
  results.ok = marks > 0 || out[0] != -1;
  results.frame_count = static_cast<std::uint32_t>(out[0]);
  results.frame_rate = out[1];
  results.marks.assign(out.begin() + 2, out.begin() + 2 + 3 * marks);
  return results;
}

// The cost floor: the file's bytes read into memory with read(), nothing
// else, in reads of raw_read_size bytes.
std::size_t raw_read_size = std::size_t{1} << 20;

std::size_t raw_read(const std::string& path) {
  static std::vector<char> buffer;
  buffer.resize(raw_read_size);
  const int fd = open(path.c_str(), O_RDONLY);
  std::size_t total = 0;
  for (;;) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
  }
  close(fd);
  return total;
}

// The read size from 16 KiB to 4 MiB at which the raw read of `path` is
// fastest here, so that the floor is the machine's best rather than one
// size's: on some machines reads of more than 128 KiB from the page cache
// take several times as long.
std::size_t fastest_read_size(const std::string& path) {
  std::size_t best_size = raw_read_size;
  double best_seconds = 1e30;
  for (std::size_t size = std::size_t{16} << 10; size <= (std::size_t{4} << 20);
       size *= 2) {
    raw_read_size = size;
    raw_read(path);  // once to warm up
    for (int round = 0; round < 3; ++round) {
      const auto start = std::chrono::steady_clock::now();
      raw_read(path);
      const std::chrono::duration<double> took =
          std::chrono::steady_clock::now() - start;
      if (took.count() < best_seconds) {
        best_seconds = took.count();
        best_size = size;
      }
    }
  }
  return best_size;
}

struct BenchFile {
  std::string path;
  std::uint64_t pictures;
  int field_operation;
  std::uint64_t bytes;
};

std::string file_label(const BenchFile& f) {
  static const char* kOperations[] = {"pair", "count", "shift"};
  const std::uint64_t millions = f.pictures / 1000000;
  const std::string size = millions > 0 ? std::to_string(millions) + "M"
                                        : std::to_string(f.pictures);
  return size + "/" + kOperations[f.field_operation];
}

void set_counters(benchmark::State& state, const BenchFile& f) {
  const auto iterations = static_cast<std::int64_t>(state.iterations());
  state.SetBytesProcessed(iterations * static_cast<std::int64_t>(f.bytes));
  state.SetItemsProcessed(iterations * static_cast<std::int64_t>(f.pictures));
}

// Each reader is timed this many times over; the best counts.
constexpr int kRepetitions = 3;

// Times `read` on the file, in milliseconds of real time, kRepetitions
// times over, counting the file's bytes and pictures for the rates.
template <typename Read>
benchmark::internal::Benchmark* register_reader(const std::string& name,
                                                const BenchFile& f, Read read) {
  return benchmark::RegisterBenchmark(
             name.c_str(),
             [f, read](benchmark::State& state) {
               for (auto _ : state) {
                 benchmark::DoNotOptimize(read(f.path));
               }
               set_counters(state, f);
             })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Repetitions(kRepetitions);
}

// The peak resident memory of this process so far, in KiB: VmHWM, which a
// new program starts afresh (unlike getrusage's figure, which a spawned
// child inherits from its parent).
long own_peak_kib() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

// Peak resident memory of one ParseQVM call in a fresh process, in KiB.
long peak_memory_kib(const std::string& self, const std::string& file) {
  const std::string command = "'" + self + "' --peak-memory '" + file + "'";
  std::FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return -1;
  long kib = -1;
  if (std::fscanf(child, "%ld", &kib) != 1) kib = -1;
  pclose(child);
  return kib;
}

// A reporter that prints as usual and keeps each benchmark's best time
// per iteration over its repetitions for the ratios. Every reader is timed
// the same way; the best of a few repetitions is what stays steady on a
// machine shared with others.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations <= 0) continue;
      const double per_iteration =
          run.real_accumulated_time / static_cast<double>(run.iterations);
      const std::string name = run.run_name.function_name;
      const auto known = seconds.find(name);
      if (known == seconds.end() || per_iteration < known->second) {
        seconds[name] = per_iteration;
      }
    }
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  parse_qvm = load_library();
  if (parse_qvm == nullptr) {
    std::fprintf(stderr, "cannot load %s\n", PARSEQVM_LIBRARY_PATH);
    return 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "--peak-memory") == 0) {
    if (!library_read(argv[2]).ok) return 1;
    std::printf("%ld\n", own_peak_kib());
    return 0;
  }

  bool smoke = false;
  std::vector<std::uint64_t> sizes = {1000000, 10000000, 50000000};
  std::string data = std::filesystem::temp_directory_path() / "parseqvm-bench";
  std::vector<char*> benchmark_args = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      smoke = true;
    } else if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      data = argv[++i];
    } else if (std::strcmp(argv[i], "--pictures") == 0 && i + 1 < argc) {
      sizes.clear();
      for (char* item = std::strtok(argv[++i], ","); item != nullptr;
           item = std::strtok(nullptr, ",")) {
        sizes.push_back(std::strtoull(item, nullptr, 10));
      }
    } else {
      benchmark_args.push_back(argv[i]);
    }
  }
  std::string min_time = "--benchmark_min_time=0.0001";
  if (smoke) benchmark_args.push_back(min_time.data());
  std::filesystem::create_directories(data);

  if (smoke) sizes = {10000};
  std::vector<BenchFile> files;
  for (const std::uint64_t pictures : sizes) {
    for (const int op : {0, 1, 2}) {
      BenchFile f{data + "/pictures-" + std::to_string(pictures) + "-op" +
                      std::to_string(op) + ".qvm",
                  pictures, op, 0};
      if (!std::filesystem::exists(f.path)) {
        parseqvm_bench::GeneratorOptions options;
        options.pictures = pictures;
        options.field_operation = op;
        if (!parseqvm_bench::generate_frame_map(f.path, options)) {
          std::fprintf(stderr, "cannot write %s\n", f.path.c_str());
          return 1;
        }
      }
      f.bytes = std::filesystem::file_size(f.path);
      if (raw_read(f.path) != f.bytes) {
        std::fprintf(stderr, "cannot read %s\n", f.path.c_str());
        return 1;
      }
      const ParseResults ours = library_read(f.path);
      if (!ours.ok || !(ours == parseqvm_bench::naive_read(f.path))) {
        std::fprintf(stderr, "ParseQVM and the naive reader disagree on %s\n",
                     f.path.c_str());
        return 1;
      }
      files.push_back(f);
    }
  }

  raw_read_size = fastest_read_size(files.back().path);
  std::printf("raw read: read() of %zu KiB at a time, the fastest size here\n",
              raw_read_size >> 10);

  for (const BenchFile& f : files) {
    const std::string label = file_label(f);
    register_reader("ParseQVM/" + label, f, library_read);
    register_reader("RawRead/" + label, f, raw_read);
    register_reader("Naive/" + label, f, parseqvm_bench::naive_read)
        ->Iterations(1);
  }

  int benchmark_argc = static_cast<int>(benchmark_args.size());
  benchmark::Initialize(&benchmark_argc, benchmark_args.data());
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n%-14s %12s %14s %14s %16s\n", "file", "MB/s", "pictures/s",
              "x raw read", "naive / ParseQVM");
  for (const BenchFile& f : files) {
    const std::string label = file_label(f);
    const double ours = reporter.seconds["ParseQVM/" + label];
    const double raw = reporter.seconds["RawRead/" + label];
    const double naive = reporter.seconds["Naive/" + label];
    if (ours <= 0) continue;
    std::printf("%-14s %12.0f %14.3g %14.2f %16.1f\n", label.c_str(),
                static_cast<double>(f.bytes) / ours / 1e6,
                static_cast<double>(f.pictures) / ours, ours / raw,
                naive / ours);
  }
  std::printf("targets: at most 8 x raw read; naive / ParseQVM at least 40\n");

  // Linear time: the time per picture of each size against the smallest.
  if (sizes.size() > 1) {
    for (const int op : {0, 1, 2}) {
      const BenchFile& small = files[static_cast<std::size_t>(op)];
      const double base = reporter.seconds["ParseQVM/" + file_label(small)] /
                          static_cast<double>(small.pictures);
      for (std::size_t i = static_cast<std::size_t>(op) + 3; i < files.size();
           i += 3) {
        const double per =
            reporter.seconds["ParseQVM/" + file_label(files[i])] /
            static_cast<double>(files[i].pictures);
        std::printf("time per picture, %s against %s: %.2f\n",
                    file_label(files[i]).c_str(), file_label(small).c_str(),
                    per / base);
      }
    }
  }

  // Peak memory of one call: a 10-picture file against the largest one.
  const std::string tiny = data + "/pictures-10.qvm";
  parseqvm_bench::GeneratorOptions options;
  options.pictures = 10;
  parseqvm_bench::generate_frame_map(tiny, options);
  const std::string self = std::filesystem::canonical("/proc/self/exe");
  const long tiny_kib = peak_memory_kib(self, tiny);
  const long large_kib = peak_memory_kib(self, files.back().path);
  std::printf(
      "peak memory of a call: %ld KiB for 10 pictures, %ld KiB for %s "
      "(difference %ld KiB; target within 1024)\n",
      tiny_kib, large_kib, file_label(files.back()).c_str(),
      large_kib - tiny_kib);
  return 0;
}
