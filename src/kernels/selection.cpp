#include "kernels/selection.h"

namespace parseqvm {

const char* selected_kernel_set_name() {
#if defined(__SSE2__)
  return "sse2";
#else
  return "swar";
#endif
}

}  // namespace parseqvm
