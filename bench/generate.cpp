// generate_frame_map PATH PICTURES [FIELD_OPERATION [SEED [SHAPE]]]: writes
// a realistic frame-map file for benchmarks, or one of its shapes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing/frame_map_generator.h"

// Exit status 2 stands for a wrong command line and 1 for a file that could not be written.
int main(int argc, char** argv) {
  // argc counts the program's name too, so 3 is PATH and PICTURES alone and 6 is every argument
  // given.
  if (argc < 3 || argc > 6) {
    std::fprintf(stderr,
                 "usage: generate_frame_map PATH PICTURES [FIELD_OPERATION "
                 "[SEED [SHAPE]]]\nshapes:");
    for (const auto& info : parseqvm_bench::all_shapes()) {
      std::fprintf(stderr, " %s", info.name);
    }
    std::fprintf(stderr, "\n");
    return 2;
  }
  parseqvm_bench::GeneratorOptions options;
  options.pictures = std::strtoull(argv[2], nullptr, 10);
  if (argc > 3) options.field_operation = std::atoi(argv[3]);
  if (argc > 4) options.seed = std::strtoull(argv[4], nullptr, 10);
  // shape_by_name fills in options.shape; without a fifth argument the default shape stays.
  if (argc > 5 && !parseqvm_bench::shape_by_name(argv[5], options.shape)) {
    std::fprintf(stderr, "generate_frame_map: no shape named %s\n", argv[5]);
    return 2;
  }
  if (!parseqvm_bench::generate_frame_map(argv[1], options)) {
    std::fprintf(stderr, "generate_frame_map: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
