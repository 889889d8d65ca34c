// generate_frame_map PATH PICTURES [FIELD_OPERATION [SEED]]: writes a
// realistic frame-map file for benchmarks.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing/frame_map_generator.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(
        stderr,
        "usage: generate_frame_map PATH PICTURES [FIELD_OPERATION [SEED]]\n");
    return 2;
  }
  parseqvm_bench::GeneratorOptions options;
  options.pictures = std::strtoull(argv[2], nullptr, 10);
  if (argc > 3) options.field_operation = std::atoi(argv[3]);
  if (argc > 4) options.seed = std::strtoull(argv[4], nullptr, 10);
  if (!parseqvm_bench::generate_frame_map(argv[1], options)) {
    std::fprintf(stderr, "generate_frame_map: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
