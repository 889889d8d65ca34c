// A straightforward model of frame accounting that keeps every frame in a
// growing table, written as plainly as the rules read. It exists only to
// check the library's windowed frame table against.
#ifndef PARSEQVM_TESTS_FULL_TABLE_MODEL_H
#define PARSEQVM_TESTS_FULL_TABLE_MODEL_H

#include <cstdint>
#include <vector>

namespace parseqvm_tests {

enum class ModelOperation { kPair, kShift, kCount };

struct ModelResult {
  // frames_so_far() before each picture is added, as a mark would see it.
  std::vector<std::uint32_t> frames_before;
  std::uint32_t frame_count = 0;
};

ModelResult run_model(ModelOperation operation,
                      const std::vector<std::uint32_t>& flags);

}  // namespace parseqvm_tests

#endif
