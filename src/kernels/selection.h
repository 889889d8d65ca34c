// Which kernel set the calls use: picked once per process, from what the
// processor offers, the first time a call asks.
#ifndef PARSEQVM_KERNELS_SELECTION_H
#define PARSEQVM_KERNELS_SELECTION_H

#include <cstddef>

#include "kernels/kernel_set.h"

namespace parseqvm {

// The fastest set that this build has and this processor runs. Safe to
// call from several threads at once.
const KernelSet& selected_kernels();

// The name of the selected set, such as "avx2", "sse2" or "fallback"; for
// the benchmark and the inspection tool.
const char* selected_kernel_set_name();

// Every set this build has, fastest first, and whether this processor runs
// it; for the tests, which run each against the fallback.
struct BuiltKernelSet {
  const KernelSet* kernels;
  bool runs_here;
};
std::size_t built_kernel_set_count();
BuiltKernelSet built_kernel_set(std::size_t i);  // i below the count

}  // namespace parseqvm

#endif
