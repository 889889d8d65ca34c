// The entry walk on its own: the 32-bit limits on pictures and frames, and
// a read error, which must fail the walk rather than end the list.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framemap/entry_walk.h"
#include "framemap/input_stream.h"
#include "memory_byte_source.h"

namespace parseqvm {
namespace {

using parseqvm_tests::MemoryByteSource;

class CollectedMarks final : public MarkSink {
 public:
  bool add(const SegmentMark& mark) override {
    marks.push_back(mark);
    return true;
  }
  std::vector<SegmentMark> marks;
};

WalkResult walk(ByteSource& source, FieldOperation op, CountLimits limits) {
  std::vector<unsigned char> buffer(65);
  InputStream in(source, buffer.data(), 64);
  CollectedMarks marks;
  return walk_entries(in, marks, op, limits);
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
    EXPECT_TRUE(at_limit.ok);
    EXPECT_EQ(at_limit.picture_count, 5u);
    EXPECT_FALSE(walk(five, op, {4, UINT32_MAX}).ok);
  }
}

TEST(EntryWalk, FailsRatherThanCountPastTheFrameLimit) {
  // Pairing: flags 3 1 3 1 3 1 complete nine frames from six pictures.
  // Counting: three repeated pictures append four frames.
  const struct {
    FieldOperation op;
    std::string entries;
    std::uint32_t frames_needed;
  } cases[] = {
      {FieldOperation::kPairFields, "3 1 3 1 3 1 9", 9},
      {FieldOperation::kShiftFields, "3 1 3 1 3 1 9", 9},
      {FieldOperation::kCountPictures, "1 1 1 9", 4},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(walk(c.entries, c.op, {UINT32_MAX, c.frames_needed}).ok);
    EXPECT_FALSE(walk(c.entries, c.op, {UINT32_MAX, c.frames_needed - 1}).ok);
  }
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
  EXPECT_FALSE(walk(source, FieldOperation::kPairFields, {}).ok);
}

}  // namespace
}  // namespace parseqvm
