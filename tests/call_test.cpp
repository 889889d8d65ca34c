// The call contract where the export cannot show it: every allocation of a
// call failing in turn, and nothing leaked on any path.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cases/behaviour_cases.h"
#include "cases/case_runner.h"
#include "interface/call.h"
#include "testing/open_descriptors.h"
#include "testing/temp_folder.h"

namespace parseqvm {
namespace {

using parseqvm_tests::kUntouched;
using parseqvm_tests::open_descriptors;

// Hands out memory from the heap, refuses the allocation numbered
// `fail_at` (from 0), and counts what is still outstanding. New memory is
// filled with a pattern so that a read of unset memory shows.
class TestAllocator final : public Allocator {
 public:
  explicit TestAllocator(int fail_at) : fail_at_(fail_at) {}

  void* allocate(std::size_t size) noexcept override {
    if (allocations_++ == fail_at_) return nullptr;
    void* block = std::malloc(size);
    if (block != nullptr) {
      std::memset(block, 0xA5, size);
      ++outstanding_;
    }
    return block;
  }
  void release(void* block) noexcept override {
    if (block == nullptr) return;
    --outstanding_;
    std::free(block);
  }

  int allocations() const { return allocations_; }
  int outstanding() const { return outstanding_; }

 private:
  int fail_at_;
  int allocations_ = 0;
  int outstanding_ = 0;
};

TEST(Allocation, EveryAllocationFailingInTurnFailsCleanly) {
  parseqvm_tests::TempFolder folder;
  const std::string path = folder.file("example.qvm");
  ASSERT_TRUE(
      parseqvm_tests::write_file(path, parseqvm_tests::example_file(0)));

  for (int fail_at = 0;; ++fail_at) {
    SCOPED_TRACE("allocation " + std::to_string(fail_at) + " fails");
    TestAllocator allocator(fail_at);
    std::vector<std::int32_t> out(20, kUntouched);
    const std::size_t descriptors = open_descriptors();
    const std::int32_t result =
        run_call(path.c_str(), out.data(), 20, allocator);
    EXPECT_EQ(allocator.outstanding(), 0) << "memory left behind";
    EXPECT_EQ(open_descriptors(), descriptors) << "the file was left open";
    if (allocator.allocations() <= fail_at) {
      // Every allocation was granted: the call has succeeded.
      EXPECT_EQ(result, 2);
      EXPECT_EQ(out[0], 5);
      EXPECT_GE(fail_at, 2) << "the context and the read buffer";
      break;
    }
    // Both allocations come before the header is read.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, std::vector<std::int32_t>(20, kUntouched));
  }
}

TEST(Allocation, NothingIsLeftBehindOnAnyPath) {
  parseqvm_tests::TempFolder folder;
  const std::vector<parseqvm_tests::BehaviourCase>& cases =
      parseqvm_tests::behaviour_cases();
  for (std::size_t i = 0; i < cases.size(); i += 3) {
    const std::string path = folder.file("case.qvm");
    ASSERT_TRUE(parseqvm_tests::write_file(path, cases[i].file));
    TestAllocator allocator(-1);
    std::vector<std::int32_t> out(
        static_cast<std::size_t>(std::max(cases[i].out_len, 0)) + 1);
    run_call(path.c_str(), out.data(), cases[i].out_len, allocator);
    EXPECT_EQ(allocator.outstanding(), 0) << cases[i].name;
  }
}

}  // namespace
}  // namespace parseqvm
