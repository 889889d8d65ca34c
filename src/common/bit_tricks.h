// The bit manipulations of the kernels and the accounting, each named once,
// for 32-bit and 64-bit words. Builtins rather than <bit>, so that a kernel
// compiled for a wider instruction set emits no shared out-of-line function
// that a narrower one could end up calling.
#ifndef PARSEQVM_COMMON_BIT_TRICKS_H
#define PARSEQVM_COMMON_BIT_TRICKS_H

#include <cstdint>

namespace parseqvm::bits {

// A mask of the `n` lowest bits, n below the word's width.
template <typename Word>
constexpr Word lowest(unsigned n) {
  return static_cast<Word>((Word{1} << n) - 1);
}

// The number of trailing zero bits of a nonzero word.
constexpr unsigned trailing_zeros(std::uint64_t word) {
  return static_cast<unsigned>(__builtin_ctzll(word));
}
constexpr unsigned trailing_zeros(std::uint32_t word) {
  return static_cast<unsigned>(__builtin_ctz(word));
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
constexpr unsigned count_ones(std::uint32_t word) {
  word -= word >> 1 & 0x55555555u;
  word = (word & 0x33333333u) + (word >> 2 & 0x33333333u);
  word = (word + (word >> 4)) & 0x0F0F0F0Fu;
  return (word * 0x01010101u) >> 24;
}

// Bits 0, 2, 4 and so on of the `n` lowest bits, n below the word's width.
template <typename Word>
constexpr Word every_other_bit(unsigned n) {
  return lowest<Word>(n) & static_cast<Word>(0x5555555555555555u);
}

// Bits 0, 2, 4 and so on of the word, packed side by side into its low
// half: each step closes the gaps between ever larger groups of them.
constexpr std::uint64_t even_bits_packed(std::uint64_t word) {
  word &= 0x5555555555555555u;
  word = (word | word >> 1) & 0x3333333333333333u;
  word = (word | word >> 2) & 0x0F0F0F0F0F0F0F0Fu;
  word = (word | word >> 4) & 0x00FF00FF00FF00FFu;
  word = (word | word >> 8) & 0x0000FFFF0000FFFFu;
  return (word | word >> 16) & 0x00000000FFFFFFFFu;
}
constexpr std::uint32_t even_bits_packed(std::uint32_t word) {
  word &= 0x55555555u;
  word = (word | word >> 1) & 0x33333333u;
  word = (word | word >> 2) & 0x0F0F0F0Fu;
  word = (word | word >> 4) & 0x00FF00FFu;
  return (word | word >> 8) & 0x0000FFFFu;
}

}  // namespace parseqvm::bits

#endif
