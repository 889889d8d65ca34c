// What a kernel tells of a block of the chunk: for each of its kBlockBytes
// bytes, which of the classes that the walk's fast steps ask about it is
// in, as one bit per byte (bit i for the block's byte i).
#ifndef PARSEQVM_KERNELS_BLOCK_CLASSES_H
#define PARSEQVM_KERNELS_BLOCK_CLASSES_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace parseqvm {

// One bit per byte of a block, in the processor's own word: 64 bytes a
// block on a 64-bit processor, 32 on a 32-bit one, where a wider mask would
// take two registers and a branch for every shift.
using BlockMask =
    std::conditional_t<(sizeof(void*) >= 8), std::uint64_t, std::uint32_t>;
inline constexpr std::size_t kBlockBytes = 8 * sizeof(BlockMask);

struct BlockClasses {
  BlockMask space = 0;       // whitespace
  BlockMask digit = 0;       // 0-9
  BlockMask hex_letter = 0;  // A-F and a-f
  BlockMask suffix = 0;      // the x that may follow a picture flag
  BlockMask plus = 0;        // the sign that may stand before a number
  // The digits that are no picture flag on their own: 7, which begins a
  // group header, and 9, an end value.
  BlockMask not_flag_digit = 0;
  // Of a flag digit, its two flag bits: repeat_first_field is the digit's
  // bit 0, and so the byte's own bit 0 since '0' is even (it is set for
  // every byte so); top_field_first holds for the digits 2 to 9.
  BlockMask repeat_first_field = 0;
  BlockMask top_field_first = 0;

  friend bool operator==(const BlockClasses&, const BlockClasses&) = default;
};

}  // namespace parseqvm

#endif
