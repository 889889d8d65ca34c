// Prints the name of the kernel set that calls of the library use on this
// processor. The benchmark links it with each build's core library, the
// Windows ones too (run under wine), for the table's kernel column; the
// tests run it on emulated processors to check the set each one selects.
#include <cstdio>

#include "kernels/selection.h"

int main() {
  std::puts(parseqvm::selected_kernel_set_name());
  return 0;
}
