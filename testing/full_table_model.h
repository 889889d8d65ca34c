// A straightforward model of frame accounting that keeps every frame in a
// growing table, written as plainly as the rules read. It exists to check
// the library's windowed frame table against, and serves as the accounting
// of the naive reader that the benchmarks compare with.
#ifndef PARSEQVM_TESTING_FULL_TABLE_MODEL_H
#define PARSEQVM_TESTING_FULL_TABLE_MODEL_H

#include <cstdint>
#include <vector>

namespace parseqvm_tests {

enum class ModelOperation { kPair, kShift, kCount };

// The operation that a Field_Operation value selects.
ModelOperation model_operation(std::int32_t field_operation);

// The four operations of a frame-accounting procedure, over a full table.
class FullTableModel {
 public:
  explicit FullTableModel(ModelOperation operation) : operation_(operation) {}
  void start();
  bool add_picture(std::uint32_t k, std::uint32_t flag);
  std::uint32_t frames_so_far() const;
  std::uint32_t finish(std::uint32_t pictures);

 private:
  struct Frame {
    std::uint32_t top;
    std::uint32_t bottom;
  };
  enum Pending { kNone, kTop, kBottom };

  void pair(std::uint32_t k, std::uint32_t flag);
  void count(std::uint32_t k, std::uint32_t flag);

  ModelOperation operation_;
  std::vector<Frame> frames_;  // complete frames, then a partial one
  std::uint32_t complete_ = 0;
  Pending pending_ = kNone;
  bool first_tff_ = false;
  long long plain_ = 0;
  long long repeat_ = 0;
  bool corrected_ = false;
};

struct ModelResult {
  // frames_so_far() before each picture is added, as a mark would see it.
  std::vector<std::uint32_t> frames_before;
  std::uint32_t frame_count = 0;
};

ModelResult run_model(ModelOperation operation,
                      const std::vector<std::uint32_t>& flags);

}  // namespace parseqvm_tests

#endif
