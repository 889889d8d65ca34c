// Writes realistic frame-map files for benchmarks: group headers every 12
// to 15 pictures with growing positions, identifier pairs that change every
// few hundred groups, long runs of the film cadence 2 3 0 1 and of plain 2
// or 0 pictures, and an occasional x. The same seed gives the same file.
#ifndef PARSEQVM_BENCH_FRAME_MAP_GENERATOR_H
#define PARSEQVM_BENCH_FRAME_MAP_GENERATOR_H

#include <cstdint>
#include <string>

namespace parseqvm_bench {

struct GeneratorOptions {
  std::uint64_t pictures = 1000000;
  int field_operation = 0;
  std::int32_t frame_rate = 29970;
  std::uint64_t seed = 1;
};

// Writes the file; returns false when it cannot be written.
bool generate_frame_map(const std::string& path,
                        const GeneratorOptions& options);

}  // namespace parseqvm_bench

#endif
