// The entry walk on its own: the 32-bit limits on pictures and frames, and
// a read error, which must fail the walk rather than end the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "framemap/entry_walk.h"
#include "framemap/input_stream.h"
#include "testing/collected_marks.h"
#include "testing/memory_byte_source.h"

namespace parseqvm {
namespace {

using parseqvm_tests::CollectedMarks;
using parseqvm_tests::MemoryByteSource;

WalkResult walk(ByteSource& source, FieldOperation op, CountLimits limits) {
  std::vector<unsigned char> buffer(InputStream::buffer_bytes(64));
  InputStream in(source, buffer.data(), 64);
  CollectedMarks marks;
  WalkOptions options;
  options.limits = limits;
  return walk_entries(in, marks, op, options);
}

WalkResult walk(const std::string& entries, FieldOperation op,
                CountLimits limits = {}) {
  MemoryByteSource source(entries, 64);
  return walk(source, op, limits);
}

TEST(EntryWalk, FailsRatherThanCountPastThePictureLimit) {
  const std::string five = "2 2 2 2 2 9";
  for (const FieldOperation op :
       {FieldOperation::kPairFields, FieldOperation::kShiftFields,
        FieldOperation::kCountPictures}) {
    const WalkResult at_limit = walk(five, op, {5, UINT32_MAX});
    EXPECT_TRUE(at_limit.ok());
    EXPECT_EQ(at_limit.picture_count, 5u);
    EXPECT_FALSE(walk(five, op, {4, UINT32_MAX}).ok());
  }
}

TEST(EntryWalk, FailsRatherThanReportAFrameNumberPastTheLimit) {
  // Pairing: flags 3 1 3 1 3 1 complete nine frames from six pictures, so
  // a mark written after them has start_frame 9; four more plain pictures
  // make 13 frames, 11 after the trim under pairing and 10 under shifting.
  // Counting: three repeated pictures append four frames before the mark,
  // three more make 7, and 5 remain after the trim.
  const struct {
    FieldOperation op;
    std::string entries;
    std::uint32_t mark_frame;
    std::uint32_t frame_count;
  } cases[] = {
      {FieldOperation::kPairFields, "3 1 3 1 3 1 7 0 0 1 1 2 2 2 2 9", 9, 11},
      {FieldOperation::kShiftFields, "3 1 3 1 3 1 7 0 0 1 1 2 2 2 2 9", 9, 10},
      {FieldOperation::kCountPictures, "1 1 1 7 0 0 1 1 1 1 1 9", 4, 5},
  };
  for (const auto& c : cases) {
    const std::uint32_t largest = std::max(c.mark_frame, c.frame_count);
    const WalkResult at_limit = walk(c.entries, c.op, {UINT32_MAX, largest});
    EXPECT_TRUE(at_limit.ok());
    EXPECT_EQ(at_limit.frame_count, c.frame_count);
    EXPECT_FALSE(walk(c.entries, c.op, {UINT32_MAX, largest - 1}).ok());
  }
  // A mark past the limit fails even when the final count is within it:
  // here the mark has start_frame 9 and the trim leaves 7 frames.
  const std::string short_tail = "3 1 3 1 3 1 7 0 0 1 1 2 9";
  const WalkResult within =
      walk(short_tail, FieldOperation::kPairFields, {UINT32_MAX, 9});
  EXPECT_TRUE(within.ok());
  EXPECT_EQ(within.frame_count, 7u);
  EXPECT_FALSE(
      walk(short_tail, FieldOperation::kPairFields, {UINT32_MAX, 8}).ok());
}

TEST(EntryWalk, ReadErrorFailsTheWalk) {
  class FailingSource final : public ByteSource {
   public:
    std::size_t read(unsigned char* buffer, std::size_t capacity) override {
      if (served_) {
        failed_ = true;
        return 0;
      }
      served_ = true;
      const std::string start = "2 2 2 2 ";
      const std::size_t n = std::min(capacity, start.size());
      std::copy_n(start.begin(), n, buffer);
      return n;
    }
    bool failed() const override { return failed_; }

   private:
    bool served_ = false;
    bool failed_ = false;
  };
  FailingSource source;
  EXPECT_FALSE(walk(source, FieldOperation::kPairFields, {}).ok());
}

}  // namespace
}  // namespace parseqvm
