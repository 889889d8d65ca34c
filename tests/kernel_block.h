// A block as a kernel loads it, for the tests of the kernels and of the
// block steps.
#ifndef PARSEQVM_TESTS_KERNEL_BLOCK_H
#define PARSEQVM_TESTS_KERNEL_BLOCK_H

#include "kernels/block_classes.h"

namespace parseqvm {

// A block as a kernel loads it, and the bytes past it that the block steps
// may load, as a chunk's read-ahead holds them.
struct Block {
  unsigned char bytes[kBlockBytes + 8];
};

}  // namespace parseqvm

#endif
