// Which kernel set the calls on this processor use.
#ifndef PARSEQVM_KERNELS_SELECTION_H
#define PARSEQVM_KERNELS_SELECTION_H

namespace parseqvm {

// The name of the kernel set that calls use on this processor, such as
// "sse2" or "swar"; for the benchmark and the inspection tool.
const char* selected_kernel_set_name();

}  // namespace parseqvm

#endif
