// The straightforward way to read a frame-map file: stdio with fscanf, and
// a table of every frame. Only the benchmarks use it, as the point of
// comparison and as a second opinion on the results.
#ifndef PARSEQVM_BENCH_NAIVE_READER_H
#define PARSEQVM_BENCH_NAIVE_READER_H

#include <cstdint>
#include <string>
#include <vector>

namespace parseqvm_bench {

struct ParseResults {
  bool ok = false;
  std::uint32_t frame_count = 0;
  std::int32_t frame_rate = 0;
  std::vector<std::int32_t> marks;  // id_first, id_second, start_frame, ...
  bool operator==(const ParseResults&) const = default;
};

ParseResults naive_read(const std::string& path);

}  // namespace parseqvm_bench

#endif
