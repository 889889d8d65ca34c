// The library's behaviour through its export, loaded as a host loads it.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cases/behaviour_cases.h"
#include "cases/case_runner.h"
#include "testing/guarded_call.h"
#include "testing/library_loader.h"
#include "testing/temp_folder.h"

namespace parseqvm_tests {

// Test names carry the case; this keeps gtest from dumping its bytes.
void PrintTo(const BehaviourCase& test_case, std::ostream* os) {
  *os << test_case.name;
}

namespace {

// ADD_FAILURE records the failure and carries on, since the ASSERT macros cannot be used in a
// function that returns a value. The null pointer is still returned, so a caller must check it
// before calling through it.
ParseQVMFunction parse() {
  const ParseQVMFunction function = library_under_test().parse();
  if (function == nullptr)
    ADD_FAILURE() << "cannot load " PARSEQVM_LIBRARY_PATH;
  return function;
}

class BehaviourCaseTest : public testing::TestWithParam<BehaviourCase> {};

TEST_P(BehaviourCaseTest, GivesExactlyTheExpectedResults) {
  const ParseQVMFunction function = parse();
  ASSERT_NE(function, nullptr);
  TempFolder folder;
  EXPECT_EQ(run_case(function, GetParam(), folder.file("case.qvm")), "");
}

// gtest accepts only letters, digits and underscores here and wants each name once. The index
// keeps apart names that the replacement makes equal: case 0, "out_len 0 touches nothing", becomes
// 0_out_len_0_touches_nothing.
std::string case_name(const testing::TestParamInfo<BehaviourCase>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char c : info.param.name) {
    // Plain ranges do not depend on the locale and, unlike isalnum, are defined for a negative
    // char.
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      (c >= '0' && c <= '9');
    name += word ? c : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, BehaviourCaseTest,
                         testing::ValuesIn(behaviour_cases()), case_name);

// Twenty elements hold the frame count, the frame rate and six marks of three elements each.
Outcome call(const std::string& path, std::int32_t out_len = 20) {
  return guarded_call(parse(), path, out_len);
}

TEST(CallContract, MissingPathsAndNullArgumentsTouchNothing) {
  TempFolder folder;
  const Outcome untouched = Outcome::untouched(20);
  EXPECT_EQ(call(folder.file("no-such-file.qvm")), untouched);
  EXPECT_EQ(call(folder.path()), untouched) << "a directory";

  std::vector<std::int32_t> out(20, kUntouched);
  // Called directly, because a std::string path cannot carry a null pointer.
  EXPECT_EQ(parse()(nullptr, out.data(), 20), 0);
  EXPECT_EQ(out, std::vector<std::int32_t>(20, kUntouched));
  // This file gives 2 when there is a buffer of 20, so the 0 expected below comes from the null
  // output alone.
  ASSERT_TRUE(write_file(folder.file("a.qvm"), example_file(0)));
  EXPECT_EQ(parse()(folder.file("a.qvm").c_str(), nullptr, 20), 0);
}

TEST(CallContract, RepeatedCallsAreIndependent) {
  TempFolder folder;
  const std::string counted = folder.file("counted.qvm");
  const std::string unreadable = folder.file("unreadable.qvm");
  ASSERT_TRUE(write_file(counted, example_file(1)));
  // No Field_Operation line: five plain pictures pair into 3
  // frames; counting, the operation of the call before, would give 2.
  ASSERT_TRUE(write_file(unreadable, "QuorvelFrameMap\n1\n0 0 0 0 0 9\n"));
  // Seven pictures count as 4 frames, and the pairs 1 1 and 1 2 give the 2 marks returned.
  const Outcome first = call(counted);
  EXPECT_EQ(first.result, 2);
  EXPECT_EQ(first.out(0), 4);
  EXPECT_EQ(call(counted), first) << "a second call sees no frame of the first";
  EXPECT_EQ(call(unreadable).out(0), 3) << "field operation 0, not 1";
}

}  // namespace
}  // namespace parseqvm_tests
