// The bit manipulations of the kernels, each named once. Builtins rather
// than <bit>, so that a kernel compiled for a wider instruction set emits
// no shared out-of-line function that a narrower one could end up calling.
#ifndef PARSEQVM_KERNELS_BIT_TRICKS_H
#define PARSEQVM_KERNELS_BIT_TRICKS_H

#include <cstdint>

namespace parseqvm::bits {

// A mask of the `n` lowest bits, n from 0 to 63.
constexpr std::uint64_t lowest(unsigned n) {
  return (std::uint64_t{1} << n) - 1;
}

// The number of trailing zero bits of a nonzero word.
constexpr unsigned trailing_zeros(std::uint64_t word) {
  return static_cast<unsigned>(__builtin_ctzll(word));
}

// The number of set bits, counted in parallel within ever wider fields:
// pairs, nibbles, then bytes summed by one multiplication. Processors
// without a population-count instruction would otherwise call a runtime
// library function for it.
constexpr unsigned count_ones(std::uint64_t word) {
  word -= word >> 1 & 0x5555555555555555u;
  word = (word & 0x3333333333333333u) + (word >> 2 & 0x3333333333333333u);
  word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<unsigned>((word * 0x0101010101010101u) >> 56);
}

// The bits of `value` at the set bits of `mask`, packed into the low bits
// in the same order: what the BMI2 instruction PEXT does, one mask bit at a
// time.
constexpr std::uint64_t gather(std::uint64_t value, std::uint64_t mask) {
  std::uint64_t packed = 0;
  for (std::uint64_t out = 1; mask != 0; mask &= mask - 1, out <<= 1) {
    if ((value & mask & (0 - mask)) != 0) packed |= out;
  }
  return packed;
}

// Bit i of `value` moved to bit 2i, for the 32 low bits: each step moves
// the upper half of every group of bits up by the group's width.
constexpr std::uint64_t spread_to_even_bits(std::uint32_t value) {
  std::uint64_t x = value;
  x = (x | x << 16) & 0x0000FFFF0000FFFFu;
  x = (x | x << 8) & 0x00FF00FF00FF00FFu;
  x = (x | x << 4) & 0x0F0F0F0F0F0F0F0Fu;
  x = (x | x << 2) & 0x3333333333333333u;
  x = (x | x << 1) & 0x5555555555555555u;
  return x;
}

}  // namespace parseqvm::bits

#endif
