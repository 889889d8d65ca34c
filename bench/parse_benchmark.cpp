// How fast ParseQVM reads a file, per build, per shape of file and per field
// operation, side by side with the cost floor (the file's bytes read into a
// buffer) and with a naive stdio reader. Before timing, every build must give
// the naive reader's results on every file. Afterwards the table is printed
// (see kUsage), with the peak memory of a call and the linearity of time in
// the file's size. With builds of two revisions, both tables are printed and
// then the ratio of their times per row.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kernels/selection.h"
#include "naive_reader.h"
#include "parse_qvm.h"
#include "testing/frame_map_generator.h"
#include "testing/library_loader.h"

namespace {

using parseqvm_bench::GeneratorOptions;
using parseqvm_bench::ParseResults;
using parseqvm_bench::Shape;

const char kUsage[] =
    R"(usage: parse_benchmark [options]

  --build REV,NAME,linux,LIBRARY.so[,KERNEL_SET]
  --build REV,NAME,wine,BENCH_HOST.exe,LIBRARY.dll[,KERNEL_SET]
                       a build to measure (repeatable); the Linux ones are
                       loaded into this process, the Windows ones run in the
                       bench host under wine. Without --build: the .so this
                       benchmark was built with.
  --pictures N         pictures of the largest realistic files (50M)
  --shape-pictures N   pictures of the shapes' files and of the realistic
                       files they are compared with (10M)
  --linear-from N      the small realistic files for linearity (1M)
  --shapes A,B,...     only these shapes (realistic is always measured)
  --repetitions N      timed runs of each reader; the best counts (5)
  --quick              1M pictures everywhere, linearity from 100K, one
                       repetition: for trying it, not for figures
  --smoke              tiny files and one repetition: checks that it all works
  --data DIR           where the files are generated and kept for later runs
  N may end in K or M (thousands, millions).
)";

// Reads a decimal count with an optional suffix: 50M gives 50 * 1000000. Text without leading
// digits gives 0, which main refuses for the three size options.
std::uint64_t parse_count(const std::string& text) {
  char* end = nullptr;
  std::uint64_t value = std::strtoull(text.c_str(), &end, 10);
  if (*end == 'K' || *end == 'k') value *= 1000;
  if (*end == 'M' || *end == 'm') value *= 1000000;
  return value;
}

// Picks the largest unit that divides the count exactly, so two different counts never share a
// label: 1000000 gives 1M, 1500000 gives 1500K and 1500 stays 1500. bench_file puts the label into
// file names, so a new format here would make it miss files kept from earlier runs.
std::string count_label(std::uint64_t pictures) {
  if (pictures >= 1000000 && pictures % 1000000 == 0) {
    return std::to_string(pictures / 1000000) + "M";
  }
  if (pictures >= 1000 && pictures % 1000 == 0) {
    return std::to_string(pictures / 1000) + "K";
  }
  return std::to_string(pictures);
}

const char* operation_name(int operation) {
  static const char* kNames[] = {"pair", "count", "shift"};
  return kNames[operation];
}

// Empty parts are kept: 'a,,b' gives three parts, and an empty text gives one empty part. For the
// last part end is npos, so the length is more than what is left and substr takes the rest.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// Single quotes keep the shell that popen starts from changing spaces or the backslashes that
// wine_path puts in.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

// The path under wine, on the drive that maps the whole file system.
std::string wine_path(const std::string& path) {
  // The absolute path starts with a slash, so the drive can go straight in front: /tmp/a.qvm
  // becomes Z:\tmp\a.qvm.
  std::string result = "Z:" + std::filesystem::absolute(path).string();
  std::replace(result.begin(), result.end(), '/', '\\');
  return result;
}

// FNV-1a over the marks' elements, as the bench host hashes them.
std::uint64_t hash_marks(const std::vector<std::int32_t>& marks) {
  std::uint64_t hash = 14695981039346656037u;
  for (const std::int32_t element : marks) {
    // Each element goes in as one 32-bit step, not byte by byte. The cast keeps a negative element
    // from being sign-extended to 64 bits, which would change the hash.
    hash = (hash ^ static_cast<std::uint32_t>(element)) * 1099511628211u;
  }
  return hash;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

// Room for a million marks, allocated once so that no call pays for it.
std::vector<std::int32_t>& result_array() {
  // Two elements for the frame count and frame rate, then three per mark. Filling the 3000002
  // elements with zeros touches about 12 MB at the first use; in a --peak-memory run that happens
  // for the small and the large file alike, so it drops out of the difference.
  static std::vector<std::int32_t> out(2 + 3 * 1000000);
  return out;
}

// Puts a build's answer into the form that naive_read gives, so that main can compare the two with
// ==. The timed rounds run this whole function, so copying the marks is part of the time.
ParseResults library_read(ParseQVMFunction parse, const std::string& path) {
  std::vector<std::int32_t>& out = result_array();
  // A sentinel: when no marks are returned, a -1 still here makes the read count as failed, while
  // a file with no marks but a frame count is still ok.
  out[0] = -1;
  const std::int32_t marks =
      parse(path.c_str(), out.data(), static_cast<std::int32_t>(out.size()));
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
  if (fd < 0) return 0;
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
  // Nine sizes, doubling from 16 KiB to 4 MiB. raw_read takes its size from the global, which is
  // left at 4 MiB when the loop ends, so the caller must store the returned size there.
  for (std::size_t size = std::size_t{16} << 10; size <= (std::size_t{4} << 20);
       size *= 2) {
    raw_read_size = size;
    raw_read(path);  // once to warm up
    for (int round = 0; round < 3; ++round) {
      const auto start = std::chrono::steady_clock::now();
      raw_read(path);
      const double took = seconds_since(start);
      if (took < best_seconds) {
        best_seconds = took;
        best_size = size;
      }
    }
  }
  return best_size;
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
    // The pattern matches only the VmHWM line; on the others sscanf stores nothing and kib keeps
    // its -1, which is also the answer when no line matches.
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

// The first line that a command prints, or nothing when it fails.
std::optional<std::string> command_line(const std::string& command) {
  std::FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return std::nullopt;
  char line[512];
  const bool got = std::fgets(line, sizeof line, child) != nullptr;
  // pclose waits for the child and gives its exit status, so a command that printed a line and
  // then failed still counts as failed.
  const int status = pclose(child);
  if (!got || status != 0) return std::nullopt;
  return std::string(line);
}

// One library to measure. A Linux build has a parse function in this process; a wine build has a
// host program instead and leaves parse null. The two KiB figures are -1 until they are taken and
// when taking them failed. print_ratios pairs builds of two revisions by name.
struct Build {
  std::string revision;
  std::string name;
  bool wine = false;
  std::string library;
  std::string host;
  std::string kernel_set = "-";
  ParseQVMFunction parse = nullptr;
  long tiny_kib = -1;
  long large_kib = -1;
};

// One generated file with the naive reader's results and time and the raw read's best time. main
// fills in path and bytes first and the rest while measuring.
struct BenchFile {
  Shape shape;
  std::uint64_t pictures;
  int operation;
  std::string path;
  std::uint64_t bytes = 0;
  ParseResults expected;
  double naive_seconds = 0;
  double raw_seconds = 1e30;  // the Linux raw read's best
};

// The best times of one build on one file, kept in a map under {build index, file index}. The 1e30
// start lets the first real time win the comparison with min.
struct Measure {
  double seconds = 1e30;
  double raw_seconds = 1e30;
  bool same_results = true;
};

// Peak memory of one call in a fresh process, in KiB.
long peak_memory_kib(const Build& build, const std::string& self,
                     const std::string& file) {
  // A peak only ever rises within a process, so the call runs in a new one: the bench host for a
  // wine build, and this program with --peak-memory for a Linux one.
  const std::string command =
      build.wine
          ? "wine " + quoted(build.host) + " --peak-memory " +
                quoted(wine_path(build.library)) + " " + quoted(wine_path(file))
          : quoted(self) + " --peak-memory " + quoted(build.library) + " " +
                quoted(file);
  const auto line = command_line(command + " 2>/dev/null");
  return line ? std::atol(line->c_str()) : -1;
}

// The lines that a command prints, or fewer when it fails.
std::vector<std::string> command_lines(const std::string& command) {
  std::vector<std::string> lines;
  std::FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return lines;
  char line[512];
  while (std::fgets(line, sizeof line, child) != nullptr) lines.push_back(line);
  pclose(child);
  return lines;
}

// Measures the Windows builds `indices` of one bench host on one file, side
// by side in one run of the host.
void measure_in_wine(
    const std::vector<Build>& builds, const std::vector<std::size_t>& indices,
    const BenchFile& file, std::size_t f, int repetitions,
    std::map<std::pair<std::size_t, std::size_t>, Measure>& measures) {
  // `indices` must not be empty and its builds must share one host, since the first one supplies
  // the program to run; main groups them that way. The libraries go last in the command, and line
  // i of the output is taken as the answer for library i.
  std::string command = "wine " + quoted(builds[indices[0]].host) + " " +
                        std::to_string(repetitions) + " " +
                        quoted(wine_path(file.path));
  for (const std::size_t b : indices) {
    command += ' ';
    command += quoted(wine_path(builds[b].library));
  }
  const std::vector<std::string> lines =
      command_lines(command + " 2>/dev/null");
  const ParseResults& expected = file.expected;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    Measure& measure = measures[{indices[i], f}];
    int result = 0;
    unsigned frame_count = 0;
    int frame_rate = 0;
    unsigned long long hash = 0;
    unsigned long long bytes = 0;
    // The order of the conditions matters: the line must exist before it is read, and all seven
    // values must have been read before they are compared. Marks are compared by number and hash,
    // so 9 elements must come back as result 3. sscanf stores the two times directly in the
    // measure, so they stay even when the results differ; without a line they remain 1e30.
    measure.same_results =
        i < lines.size() &&
        std::sscanf(lines[i].c_str(), "%d %u %d %llx %lf %lf %llu", &result,
                    &frame_count, &frame_rate, &hash, &measure.seconds,
                    &measure.raw_seconds, &bytes) == 7 &&
        bytes == file.bytes &&
        result == static_cast<int>(expected.marks.size() / 3) &&
        frame_count == expected.frame_count &&
        frame_rate == expected.frame_rate && hash == hash_marks(expected.marks);
  }
}

// A name for the generator's output under these options that changes
// whenever the output does: a hash of a small file of the same options.
std::string content_key(const std::string& data, GeneratorOptions options) {
  options.pictures = 20000;
  const std::string sample = data + "/.content-key.qvm";
  parseqvm_bench::generate_frame_map(sample, options);
  std::ifstream in(sample, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove(sample);
  std::uint64_t hash = 14695981039346656037u;
  for (const char c : text) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  }
  char key[17];
  std::snprintf(key, sizeof key, "%016llx",
                static_cast<unsigned long long>(hash));
  return key;
}

// The file of these options in `data`: reused when it is there with the
// same content key, generated otherwise; older versions are removed.
std::optional<std::string> bench_file(const std::string& data,
                                      const GeneratorOptions& options) {
  // For 1000000 pictures and operation 0 the stem ends in -1M-op0-.
  const std::string stem = std::string(shape_name(options.shape)) + "-" +
                           count_label(options.pictures) + "-op" +
                           std::to_string(options.field_operation) + "-";
  const std::string path =
      data + "/" + stem + content_key(data, options) + ".qvm";
  // Removes files with this stem and another key. Files for other sizes, shapes or operations have
  // another stem and stay, so runs with different options can share the directory.
  for (const auto& entry : std::filesystem::directory_iterator(data)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(stem) && name.ends_with(".qvm") &&
        entry.path() != path) {
      std::filesystem::remove(entry.path());
    }
  }
  if (std::filesystem::exists(path)) return path;
  // Written under another name and renamed when complete, so that an interrupted run leaves no
  // half file under the name that the check above would reuse.
  const std::string partial = path + ".partial";
  if (!parseqvm_bench::generate_frame_map(partial, options)) {
    return std::nullopt;
  }
  std::filesystem::rename(partial, path);
  return path;
}

// Tells the forms apart by the third part and the number of parts: linux takes 4 or 5 and wine 5
// or 6, the last one being the optional kernel set. The first size check must come before parts[2]
// and parts[3] are read. A comma always separates, so paths cannot contain one.
std::optional<Build> parse_build(const std::string& text) {
  const std::vector<std::string> parts = split(text, ',');
  Build build;
  if (parts.size() < 4) return std::nullopt;
  build.revision = parts[0];
  build.name = parts[1];
  if (parts[2] == "linux" && parts.size() <= 5) {
    build.library = parts[3];
    if (parts.size() == 5) build.kernel_set = parts[4];
    return build;
  }
  if (parts[2] == "wine" && parts.size() >= 5 && parts.size() <= 6) {
    build.wine = true;
    build.host = parts[3];
    build.library = parts[4];
    if (parts.size() == 6) build.kernel_set = parts[5];
    return build;
  }
  return std::nullopt;
}

struct Row {
  const Build* build;
  const BenchFile* file;
  const Measure* measure;
};

// Prints the results that main has collected. Builds and files are known by their index in the two
// vectors, and a pair of indices finds the measure; a pair without one gets no row. The class
// holds references, so the vectors and the map must outlive it and keep their order.
class Report {
 public:
  Report(const std::vector<Build>& builds, const std::vector<BenchFile>& files,
         const std::map<std::pair<std::size_t, std::size_t>, Measure>& measures)
      : builds_(builds), files_(files), measures_(measures) {}

  // A build's time per byte on the realistic file of the same size and
  // operation as `file`; 0 when it was not measured.
  double realistic_per_byte(std::size_t build, const BenchFile& file) const {
    // For a realistic file this finds the file itself, so its x real is 1.00. A shape's file finds
    // a partner because main adds the shapes' size to the realistic sizes.
    for (std::size_t f = 0; f < files_.size(); ++f) {
      const BenchFile& realistic = files_[f];
      if (realistic.shape != Shape::realistic ||
          realistic.pictures != file.pictures ||
          realistic.operation != file.operation) {
        continue;
      }
      const auto found = measures_.find({build, f});
      if (found == measures_.end()) return 0;
      return found->second.seconds / static_cast<double>(realistic.bytes);
    }
    return 0;
  }

  // A build's time per picture on the realistic file of that size and
  // operation; 0 when it was not measured.
  double seconds_per_picture(std::size_t build, std::uint64_t pictures,
                             int operation) const {
    for (std::size_t f = 0; f < files_.size(); ++f) {
      const BenchFile& file = files_[f];
      if (file.shape != Shape::realistic || file.pictures != pictures ||
          file.operation != operation) {
        continue;
      }
      const auto found = measures_.find({build, f});
      if (found == measures_.end()) return 0;
      return found->second.seconds / static_cast<double>(pictures);
    }
    return 0;
  }

  void print_table(const std::string& revision) const {
    std::printf("\nrevision %s\n", revision.c_str());
    std::printf("%-16s %-26s %-5s %8s %7s %7s %-10s %7s\n", "build", "file",
                "op", "MB/s", "x raw", "x real", "kernels", "naive");
    for (std::size_t b = 0; b < builds_.size(); ++b) {
      const Build& build = builds_[b];
      if (build.revision != revision) continue;
      for (std::size_t f = 0; f < files_.size(); ++f) {
        const auto found = measures_.find({b, f});
        if (found == measures_.end()) continue;
        const BenchFile& file = files_[f];
        const Measure& measure = found->second;
        const double real = realistic_per_byte(b, file);
        const double per_byte =
            measure.seconds / static_cast<double>(file.bytes);
        // The naive reader runs as a Linux program, so its ratio is given only for Linux builds;
        // wine rows keep the dash. 12 s against 0.1 s gives 120.0.
        char naive[16] = "-";
        if (!build.wine) {
          std::snprintf(naive, sizeof naive, "%.1f",
                        file.naive_seconds / measure.seconds);
        }
        const std::string name = build.name + (build.wine ? " (wine)" : "");
        const std::string label = std::string(shape_name(file.shape)) + " " +
                                  count_label(file.pictures);
        // x raw divides by the raw read that belongs to the measure: 100 MB in 0.05 s with a raw
        // read of 0.02 s prints 2000 MB/s and 2.50. An x real of 0.00 means that there was no
        // realistic time to compare with.
        std::printf("%-16s %-26s %-5s %8.0f %7.2f %7.2f %-10s %7s%s\n",
                    name.c_str(), label.c_str(), operation_name(file.operation),
                    static_cast<double>(file.bytes) / measure.seconds / 1e6,
                    measure.seconds / measure.raw_seconds,
                    real > 0 ? per_byte / real : 0.0, build.kernel_set.c_str(),
                    naive, measure.same_results ? "" : "  RESULTS DIFFER");
      }
    }
    print_summaries(revision);
  }

  void print_summaries(const std::string& revision) const {
    std::uint64_t largest = 0;
    std::uint64_t smallest = ~std::uint64_t{0};
    for (const BenchFile& file : files_) {
      if (file.shape != Shape::realistic) continue;
      largest = std::max(largest, file.pictures);
      smallest = std::min(smallest, file.pictures);
    }
    for (std::size_t b = 0; b < builds_.size(); ++b) {
      const Build& build = builds_[b];
      if (build.revision != revision) continue;
      const std::string name = build.name + (build.wine ? " (wine)" : "");
      // The 10 pictures in the text are those of tiny_options in main, so the two must change
      // together.
      std::printf(
          "%s: peak memory of a call %+ld KiB from 10 pictures (%ld KiB) to "
          "%s (%ld KiB)%s\n",
          name.c_str(), build.large_kib - build.tiny_kib, build.tiny_kib,
          count_label(largest).c_str(), build.large_kib,
          build.wine ? ", working set under wine" : "");
      if (largest == smallest) continue;
      std::printf("%s: time per picture %s / %s:", name.c_str(),
                  count_label(largest).c_str(), count_label(smallest).c_str());
      // Near 1.00 when time grows in step with size: 50M pictures in 0.5 s are 10 ns each, 1M in
      // 0.008 s are 8 ns, and the ratio is 1.25.
      for (const int operation : {0, 1, 2}) {
        const double large = seconds_per_picture(b, largest, operation);
        const double small = seconds_per_picture(b, smallest, operation);
        std::printf(" %s %.2f", operation_name(operation),
                    small > 0 ? large / small : 0.0);
      }
      std::printf("\n");
    }
  }

  // New time over old time per row, for the builds of the same name.
  void print_ratios(const std::string& now, const std::string& before) const {
    std::printf("\ntime %s / time %s (below 1: faster now)\n", now.c_str(),
                before.c_str());
    std::printf("%-16s %-26s %-5s %8s %8s %8s\n", "build", "file", "op", "time",
                "x raw", "x real");
    for (std::size_t b = 0; b < builds_.size(); ++b) {
      if (builds_[b].revision != now) continue;
      // builds_.size() is no valid index and stands for no partner found. If several builds of the
      // older revision have the same name, the last one is used.
      std::size_t old = builds_.size();
      for (std::size_t o = 0; o < builds_.size(); ++o) {
        if (builds_[o].revision == before &&
            builds_[o].name == builds_[b].name) {
          old = o;
        }
      }
      if (old == builds_.size()) continue;
      const std::string name =
          builds_[b].name + (builds_[b].wine ? " (wine)" : "");
      for (std::size_t f = 0; f < files_.size(); ++f) {
        const auto mine = measures_.find({b, f});
        const auto theirs = measures_.find({old, f});
        if (mine == measures_.end() || theirs == measures_.end()) continue;
        const BenchFile& file = files_[f];
        const double real_now = realistic_per_byte(b, file);
        const double real_before = realistic_per_byte(old, file);
        const double per_byte_now =
            mine->second.seconds / static_cast<double>(file.bytes);
        const double per_byte_before =
            theirs->second.seconds / static_cast<double>(file.bytes);
        const std::string label = std::string(shape_name(file.shape)) + " " +
                                  count_label(file.pictures);
        // x raw compares the times after division by their own raw reads. For two Linux builds
        // both raw times are the same figure, so the column equals time. x real shows whether a
        // shape got cheaper relative to realistic files: from 1.5 down to 1.2 prints 0.800.
        std::printf(
            "%-16s %-26s %-5s %8.3f %8.3f %8.3f\n", name.c_str(), label.c_str(),
            operation_name(file.operation),
            mine->second.seconds / theirs->second.seconds,
            (mine->second.seconds / mine->second.raw_seconds) /
                (theirs->second.seconds / theirs->second.raw_seconds),
            (per_byte_now / real_now) / (per_byte_before / real_before));
      }
    }
  }

 private:
  const std::vector<Build>& builds_;
  const std::vector<BenchFile>& files_;
  const std::map<std::pair<std::size_t, std::size_t>, Measure>& measures_;
};

}  // namespace

// Works in a fixed order: options, loading the Linux builds, files, timing, peak memory, report.
// Returns 2 for a wrong command line, and 1 when a library or file fails or a build's results
// differ from the naive reader's.
int main(int argc, char** argv) {
  // The child's side of peak_memory_kib. It must come before the options, which do not know this
  // argument. A failed read prints nothing and returns 1, which the parent turns into -1.
  if (argc == 4 && std::strcmp(argv[1], "--peak-memory") == 0) {
    const parseqvm_tests::LoadedLibrary library(argv[2]);
    const ParseQVMFunction parse = library.parse();
    if (parse == nullptr || !library_read(parse, argv[3]).ok) return 1;
    std::printf("%ld\n", own_peak_kib());
    return 0;
  }

  // This program, for the peak memory of a call in a fresh process; taken
  // now, before a rebuild during a long run could replace the file.
  std::error_code no_path;
  const std::string self =
      std::filesystem::read_symlink("/proc/self/exe", no_path).string();
  std::uint64_t pictures = 50000000;
  std::uint64_t shape_pictures = 10000000;
  std::uint64_t linear_from = 1000000;
  int repetitions = 5;
  std::vector<Shape> shapes;
  for (const auto& info : parseqvm_bench::all_shapes()) {
    shapes.push_back(info.shape);
  }
  std::vector<Build> builds;
  std::string data =
      (std::filesystem::temp_directory_path() / "parseqvm-bench").string();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last matches no branch and ends as an unknown
    // argument.
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--smoke") {
      // Options take effect in order: --pictures after --smoke or --quick overrides its size, and
      // before it is overridden.
      pictures = shape_pictures = 10000;
      linear_from = 1000;
      repetitions = 1;
    } else if (arg == "--quick") {
      pictures = shape_pictures = 1000000;
      linear_from = 100000;
      repetitions = 1;
    } else if (arg == "--data" && has_value) {
      data = argv[++i];
    } else if (arg == "--pictures" && has_value) {
      pictures = parse_count(argv[++i]);
    } else if (arg == "--shape-pictures" && has_value) {
      shape_pictures = parse_count(argv[++i]);
    } else if (arg == "--linear-from" && has_value) {
      linear_from = parse_count(argv[++i]);
    } else if (arg == "--repetitions" && has_value) {
      // atoi gives 0 for text that is no number; at least one round is needed, or the times would
      // stay at 1e30.
      repetitions = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--shapes" && has_value) {
      shapes = {Shape::realistic};
      for (const std::string& name : split(argv[++i], ',')) {
        Shape shape;
        if (!parseqvm_bench::shape_by_name(name, shape)) {
          std::fprintf(stderr, "no shape named %s\n", name.c_str());
          return 2;
        }
        if (shape != Shape::realistic) shapes.push_back(shape);
      }
    } else if (arg == "--build" && has_value) {
      const auto build = parse_build(argv[++i]);
      if (!build) {
        std::fprintf(stderr, "cannot read --build %s\n", argv[i]);
        return 2;
      }
      builds.push_back(*build);
    } else {
      std::fprintf(stderr, "unknown argument %s\n\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  if (pictures == 0 || shape_pictures == 0 || linear_from == 0) {
    std::fprintf(stderr, "sizes must be at least 1 picture\n");
    return 2;
  }
  if (builds.empty()) {
    Build build;
    build.revision = "this";
    build.name = "linux .so";
    build.library = PARSEQVM_LIBRARY_PATH;
    build.kernel_set = parseqvm::selected_kernel_set_name();
    builds.push_back(build);
  }
  // In order of first appearance. The first revision is the new one in print_ratios, so its builds
  // must be given first.
  std::vector<std::string> revisions;
  // A deque does not move its elements when it grows at the end, so a LoadedLibrary stays where it
  // was made while the parse pointers taken from it are in use.
  std::deque<parseqvm_tests::LoadedLibrary> loaded;  // for as long as timed
  for (Build& build : builds) {
    if (std::find(revisions.begin(), revisions.end(), build.revision) ==
        revisions.end()) {
      revisions.push_back(build.revision);
    }
    if (!build.wine) {
      loaded.emplace_back(build.library);
      build.parse = loaded.back().parse();
      if (build.parse == nullptr) {
        std::fprintf(stderr, "cannot load ParseQVM from %s: %s\n",
                     build.library.c_str(), loaded.back().error().c_str());
        return 1;
      }
    }
  }
  // The Windows builds by their bench host, which times them side by side.
  std::map<std::string, std::vector<std::size_t>> wine_hosts;
  for (std::size_t b = 0; b < builds.size(); ++b) {
    if (builds[b].wine) wine_hosts[builds[b].host].push_back(b);
  }
  setenv("WINEDEBUG", "-all", 1);
  std::filesystem::create_directories(data);

  // The files: the realistic ones at every size, then the shapes.
  std::vector<BenchFile> files;
  // The defaults give 1M, 10M and 50M; --quick gives 100K and 1M twice, of which one is dropped.
  // unique only removes neighbours, so the sort must come first.
  std::vector<std::uint64_t> realistic_sizes = {linear_from, shape_pictures,
                                                pictures};
  std::sort(realistic_sizes.begin(), realistic_sizes.end());
  realistic_sizes.erase(
      std::unique(realistic_sizes.begin(), realistic_sizes.end()),
      realistic_sizes.end());
  // Adds three files per call, for operations 0, 1 and 2 in this order; the index of the largest
  // file below depends on it.
  auto add_files = [&files](Shape shape, std::uint64_t count) {
    for (const int operation : {0, 1, 2}) {
      files.push_back(BenchFile{shape, count, operation, "", 0, {}, 0, 1e30});
    }
  };
  for (const std::uint64_t count : realistic_sizes) {
    add_files(Shape::realistic, count);
  }
  for (const Shape shape : shapes) {
    if (shape != Shape::realistic) add_files(shape, shape_pictures);
  }
  std::printf("generating or checking %zu files in %s\n", files.size(),
              data.c_str());
  std::fflush(stdout);
  for (BenchFile& file : files) {
    GeneratorOptions options;
    options.pictures = file.pictures;
    options.field_operation = file.operation;
    options.shape = file.shape;
    const auto path = bench_file(data, options);
    if (!path) {
      std::fprintf(stderr, "cannot write the files into %s\n", data.c_str());
      return 1;
    }
    file.path = *path;
    file.bytes = std::filesystem::file_size(file.path);
  }

  // The realistic files come first, three per size in rising size, so the last three of them are
  // the largest: with 3 sizes the index is 6, the largest size with operation 0. The reference
  // holds because no file is added after this.
  const BenchFile& largest = files[3 * realistic_sizes.size() - 3];
  raw_read_size = fastest_read_size(largest.path);
  std::printf(
      "raw read: read() of %zu KiB at a time on Linux (the fastest size "
      "here), ReadFile of 256 KiB in the bench host under wine\n",
      raw_read_size >> 10);

  // Every reader on one file after the other, every build side by side.
  std::map<std::pair<std::size_t, std::size_t>, Measure> measures;
  bool all_same = true;
  for (std::size_t f = 0; f < files.size(); ++f) {
    BenchFile& file = files[f];
    std::printf("measuring %s %s %s (%.1f MB)\n", shape_name(file.shape),
                count_label(file.pictures).c_str(),
                operation_name(file.operation),
                static_cast<double>(file.bytes) / 1e6);
    std::fflush(stdout);
    // The naive reader goes first because the builds are compared with its results. Its time is a
    // single run, not the best of several.
    auto start = std::chrono::steady_clock::now();
    file.expected = parseqvm_bench::naive_read(file.path);
    file.naive_seconds = seconds_since(start);
    for (std::size_t b = 0; b < builds.size(); ++b) {
      if (builds[b].wine) continue;
      Measure& measure = measures[{b, f}];
      // An untimed call that checks the answer and also warms up the build; the timed rounds below
      // do not look at the results.
      measure.same_results =
          library_read(builds[b].parse, file.path) == file.expected;
    }
    raw_read(file.path);
    // Raw read and Linux builds take turns within a round, so a slow spell of the machine does not
    // fall on one of them alone, and the minimum drops disturbed rounds.
    for (int round = 0; round < repetitions; ++round) {
      start = std::chrono::steady_clock::now();
      raw_read(file.path);
      file.raw_seconds = std::min(file.raw_seconds, seconds_since(start));
      for (std::size_t b = 0; b < builds.size(); ++b) {
        if (builds[b].wine) continue;
        start = std::chrono::steady_clock::now();
        library_read(builds[b].parse, file.path);
        Measure& measure = measures[{b, f}];
        measure.seconds = std::min(measure.seconds, seconds_since(start));
      }
    }
    for (const auto& [host, indices] : wine_hosts) {
      measure_in_wine(builds, indices, file, f, repetitions, measures);
    }
    for (std::size_t b = 0; b < builds.size(); ++b) {
      // Wine builds have their raw time from the host; the Linux ones share the raw read of this
      // process.
      if (!builds[b].wine) measures[{b, f}].raw_seconds = file.raw_seconds;
      all_same = all_same && measures[{b, f}].same_results;
    }
  }

  // Peak memory of one call: a 10-picture file against the largest one.
  GeneratorOptions tiny_options;
  tiny_options.pictures = 10;
  const auto tiny = bench_file(data, tiny_options);
  for (Build& build : builds) {
    build.tiny_kib = tiny ? peak_memory_kib(build, self, *tiny) : -1;
    build.large_kib = peak_memory_kib(build, self, largest.path);
  }

  const Report report(builds, files, measures);
  for (const std::string& revision : revisions) report.print_table(revision);
  for (std::size_t r = 1; r < revisions.size(); ++r) {
    report.print_ratios(revisions[0], revisions[r]);
  }
  // Printed for the reader only: no figure is checked against these targets, and the exit status
  // below depends on the results alone.
  std::printf(
      "\ntargets: x raw at most 3 (.so, realistic %s), 4 (x64 DLL), 5 (x86 "
      "DLL); x real at most 1.5 for every shape, 2 for the two worst cases;"
      " naive at least 120; memory at most +1024 KiB; time per picture "
      "about 1.00\n",
      count_label(pictures).c_str());
  if (!all_same) {
    std::fprintf(stderr,
                 "some builds did not give the naive reader's results: see "
                 "RESULTS DIFFER\n");
    return 1;
  }
  return 0;
}
