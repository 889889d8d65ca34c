// The value of a run of decimal digits in a block, modulo 2^32, as the
// format accumulates it: for the numbers that the block steps read, a
// group header's fields and a flag of several digits alike.
#ifndef PARSEQVM_KERNELS_GENERIC_DECIMAL_VALUE_H
#define PARSEQVM_KERNELS_GENERIC_DECIMAL_VALUE_H

#include <bit>
#include <cstdint>
#include <cstring>

#include "format/grammar.h"

namespace parseqvm {

// The value of 1 to 8 decimal digits at p, whose eight bytes are loadable:
// the digits' low nibbles shifted up behind leading zeros, then neighbouring
// digits, pairs and quads each combined by one multiplication (the first
// digit sits in the lowest byte, and is the most significant).
inline std::uint32_t up_to_eight_digits_value(const unsigned char* p,
                                              unsigned length) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  word = (word & 0x0F0F0F0F0F0F0F0Fu) << (8 * (8 - length));
  word = (word * (10 * 256 + 1)) >> 8;
  word = ((word & 0x00FF00FF00FF00FFu) * (100 * 65536 + 1)) >> 16;
  return static_cast<std::uint32_t>(
      ((word & 0x0000FFFF0000FFFFu) * (10000 * (std::uint64_t{1} << 32) + 1)) >>
      32);
}

// The value of `length` decimal digits at p, modulo 2^32. Up to sixteen
// digits are two groups of at most eight, the first worth 10^8 times its
// value; the products wrap modulo 2^32 as the accumulation does.
inline std::uint32_t decimal_value(const unsigned char* p, unsigned length) {
  if (length == 1) return static_cast<std::uint32_t>(p[0] - '0');
  if (std::endian::native == std::endian::little && length <= 16) {
    if (length <= 8) return up_to_eight_digits_value(p, length);
    return up_to_eight_digits_value(p, length - 8) * 100000000u +
           up_to_eight_digits_value(p + length - 8, 8);
  }
  std::uint32_t value = 0;
  for (unsigned i = 0; i < length; ++i) value = accumulate_decimal(value, p[i]);
  return value;
}

}  // namespace parseqvm

#endif
