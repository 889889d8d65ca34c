// Word-wide digit scanning for the in-chunk fast paths: the length of a run
// of digits from one 64-bit load rather than a lookup and a branch per
// byte. Portable C++: the word
// is assembled with memcpy and read in little-endian order; on a
// big-endian target the same results come from byte-wise loops.
#ifndef PARSEQVM_FRAMEMAP_DIGIT_WORDS_H
#define PARSEQVM_FRAMEMAP_DIGIT_WORDS_H

#include <bit>
#include <cstdint>
#include <cstring>

#include "framemap/char_class.h"

namespace parseqvm {

namespace detail {
constexpr std::uint64_t kBytes = 0x0101010101010101u;

inline std::uint64_t load_word(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Bit 7 of each byte of the result is set when the byte of `word` is not a
// decimal digit: word ^ '0' is then 10 or more, or has its top bit set.
// The top bit is masked before the addition so that no carry crosses into
// the next byte.
inline std::uint64_t non_decimal_bytes(std::uint64_t word) {
  const std::uint64_t x = word ^ (0x30 * kBytes);
  return (((x & (0x7F * kBytes)) + 0x76 * kBytes) | x) & (0x80 * kBytes);
}

// The same for bytes that are neither a decimal digit nor a letter A-F in
// either case. Setting bit 5 maps A-F onto a-f and nothing else onto them;
// a-f ^ 0x60 is 1 to 6.
inline std::uint64_t non_hex_bytes(std::uint64_t word) {
  const std::uint64_t y = (word | (0x20 * kBytes)) ^ (0x60 * kBytes);
  const std::uint64_t low = y & (0x7F * kBytes);
  const std::uint64_t not_letter =
      ((low + 0x79 * kBytes) | ~(low + 0x7F * kBytes) | y) & (0x80 * kBytes);
  return non_decimal_bytes(word) & not_letter;
}

// The number of bytes before the first marked one, 8 when none is.
inline std::uint32_t leading_unmarked(std::uint64_t marks) {
  return static_cast<std::uint32_t>(std::countr_zero(marks)) / 8;
}
}  // namespace detail

namespace detail {
// The number of bytes of the 8 at p that are digits of a kind before the
// first that is not: word-wide with `marks_others`, else byte by byte with
// `is_digit_of_kind`.
template <std::uint64_t (*marks_others)(std::uint64_t),
          bool (*is_digit_of_kind)(unsigned char)>
inline std::uint32_t leading_digits(const unsigned char* p) {
  if constexpr (std::endian::native == std::endian::little) {
    return leading_unmarked(marks_others(load_word(p)));
  } else {
    std::uint32_t n = 0;
    while (n < 8 && is_digit_of_kind(p[n])) ++n;
    return n;
  }
}
}  // namespace detail

// The number of decimal digits that the 8 bytes at p start with (0 to 8).
inline std::uint32_t leading_decimal_digits(const unsigned char* p) {
  return detail::leading_digits<detail::non_decimal_bytes, is_digit>(p);
}

// The number of hexadecimal digits that the 8 bytes at p start with.
inline std::uint32_t leading_hex_digits(const unsigned char* p) {
  return detail::leading_digits<detail::non_hex_bytes, is_hex_digit>(p);
}

}  // namespace parseqvm

#endif
