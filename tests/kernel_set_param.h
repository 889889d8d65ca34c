// The kernel sets that the build has, as the parameter of a test that runs
// each. A set that this processor cannot run is skipped, by name, so that
// the run's summary counts it; where the environment sets
// PARSEQVM_REQUIRE_EVERY_KERNEL_SET (the runs on an emulated processor that
// has what each set needs) it fails the test instead.
#ifndef PARSEQVM_TESTS_KERNEL_SET_PARAM_H
#define PARSEQVM_TESTS_KERNEL_SET_PARAM_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "kernels/kernel_set.h"
#include "kernels/selection.h"

namespace parseqvm {

// A set by its name in test output.
inline void PrintTo(const BuiltKernelSet& set, std::ostream* out) {
  *out << set.kernels->name;
}

class KernelSetParam : public testing::TestWithParam<BuiltKernelSet> {
 protected:
  void SetUp() override {
    if (GetParam().runs_here) return;
    if (std::getenv("PARSEQVM_REQUIRE_EVERY_KERNEL_SET") != nullptr) {
      FAIL() << "this processor cannot run the " << GetParam().kernels->name
             << " kernels, which this run requires";
    }
    GTEST_SKIP() << "this processor cannot run the " << GetParam().kernels->name
                 << " kernels";
  }
  const KernelSet& kernels() const { return *GetParam().kernels; }

 public:
  static std::vector<BuiltKernelSet> every_built_set() {
    std::vector<BuiltKernelSet> sets;
    for (std::size_t i = 0; i < built_kernel_set_count(); ++i) {
      sets.push_back(built_kernel_set(i));
    }
    return sets;
  }
  static std::string name_of(
      const testing::TestParamInfo<BuiltKernelSet>& set) {
    return set.param.kernels->name;
  }
};

}  // namespace parseqvm

#endif
