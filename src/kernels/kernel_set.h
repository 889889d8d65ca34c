// A kernel set: the walk's byte-level work done with one instruction set,
// the classification of a block of the chunk and the gathering of picture
// bits, and the scan of a chunk built on them. Every set gives exactly what the
// fallback set gives, which does it a byte at a time with the format's own
// character classes; the others only do it faster. What the scan makes of the
// classes is written once, in kernels/generic/. The calls use the set
// that selected_kernels() picks for the processor (kernels/selection.h).
//
// Adding a set: a file kernels/<name>.cpp that defines the operations with
// its instruction set enabled on the functions themselves (a target
// attribute, so that no code of another file is built for it) and a
// `const KernelSet k<Name>Kernels`; its declaration below; the file in
// src/CMakeLists.txt for the processors that have it; and its place in
// the list of selection.cpp, with the processor features it needs. The
// kernel tests then run it against the fallback wherever the processor, or
// the one that the tests emulate, can run it.
#ifndef PARSEQVM_KERNELS_KERNEL_SET_H
#define PARSEQVM_KERNELS_KERNEL_SET_H

#include <cstdint>

#include "kernels/block_classes.h"
#include "kernels/entry_events.h"

namespace parseqvm {

struct KernelSet {
  const char* name;
  // The classes of the kBlockBytes bytes at `block`.
  BlockClasses (*classify)(const unsigned char* block);
  // The pictures whose flag digits are at the set bits of `flags`: their
  // classes, each picture's two flag bits taken from the masks of the same
  // names (BlockClasses) at its flag's bit. As for the flags
  // of plain pictures, no two of the bits are neighbours and none is the
  // block's last, so there are at most kBlockBytes / 2.
  PictureBits (*picture_bits)(BlockMask repeat_first_field,
                              BlockMask top_field_first, BlockMask flags);
  // scan_entries (kernels/generic/entry_scan.h) with this set's two
  // operations: it hands the pictures it takes to `sink` as it goes.
  void (*scan)(const unsigned char* start, const unsigned char* end,
               EntryEvents& events, const PictureSink& sink);
};

extern const KernelSet kFallbackKernels;
extern const KernelSet kSse2Kernels;    // x86 processors
extern const KernelSet kAvx2Kernels;    // x86 processors with AVX2 and BMI2
extern const KernelSet kAvx512Kernels;  // x86-64 ones with AVX-512BW too

}  // namespace parseqvm

#endif
