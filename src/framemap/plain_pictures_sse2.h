// The plain-entry scanner with SSE2, for targets that have it (every
// x86-64 one): eight entries, 16 bytes, per step. It gives exactly what
// the portable WordScanner gives, eight entries at a time instead of four.
#ifndef PARSEQVM_FRAMEMAP_PLAIN_PICTURES_SSE2_H
#define PARSEQVM_FRAMEMAP_PLAIN_PICTURES_SSE2_H

#if defined(__SSE2__)
#define PARSEQVM_HAVE_SSE2 1

#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "framemap/char_class.h"
#include "framemap/plain_pictures.h"

namespace parseqvm {

struct Sse2Scanner {
  static constexpr std::uint32_t kEntries = 8;
  static constexpr bool kSpaceBeforeDigit = true;
  static constexpr std::size_t kBytesRead = 2 * kEntries + 1;

  static PlainEntries scan(const unsigned char* p) {
    const Bytes bytes = classify(p);
    if (bytes.entries == kAllEntries && p[16] == '\n') {
      return {kEntries, bytes.classes, true};
    }
    // The first entry that is not LF and flag digit, 8 when there is none.
    std::uint32_t count = static_cast<std::uint32_t>(std::countr_zero(
                              (~bytes.entries & kAllEntries) | 0x10000u)) /
                          2;
    // The byte after the last digit must not be a digit, or the number
    // goes on: entry `count`'s first byte, or p[16] after eight.
    if (count > 0 && is_digit(p[2 * count])) --count;
    return {count, bytes.classes, false};
  }

 private:
  // Bit 2i set: bytes 2i and 2i + 1 are an LF or space and a flag digit.
  static constexpr std::uint32_t kAllEntries = 0x5555;

  struct Bytes {
    std::uint32_t entries;
    std::uint32_t classes;  // entry i's in bits 2i and 2i + 1
  };

  static Bytes classify(const unsigned char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // The byte before a digit: an LF, or a space, as before a group's first
    // flag.
    const __m128i lf = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                    _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
    // A flag digit: 0 to 8 (the unsigned maximum with 8 is 8) but not 7.
    const __m128i value = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i eight = _mm_set1_epi8(8);
    const __m128i flag =
        _mm_andnot_si128(_mm_cmpeq_epi8(value, _mm_set1_epi8(7)),
                         _mm_cmpeq_epi8(_mm_max_epu8(value, eight), eight));
    // Per byte: bit 0 of a digit is repeat_first_field (moved to the top
    // of its byte for the mask), and digits above '1' are top field first.
    const __m128i repeats = _mm_slli_epi16(v, 7);
    const __m128i top_first = _mm_cmpgt_epi8(v, _mm_set1_epi8('1'));

    const std::uint32_t lf_bits = mask_of(lf);
    const std::uint32_t flag_bits = mask_of(flag);
    const std::uint32_t repeat_bits = mask_of(repeats);
    const std::uint32_t top_first_bits = mask_of(top_first);
    // Entry i is bytes 2i (LF) and 2i + 1 (digit); its class goes to bits
    // 2i (repeat_first_field) and 2i + 1 (top_field_first).
    return {lf_bits & (flag_bits >> 1) & kAllEntries,
            ((repeat_bits >> 1) & 0x5555u) | (top_first_bits & 0xAAAAu)};
  }

  static std::uint32_t mask_of(__m128i bytes) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(bytes));
  }
};

}  // namespace parseqvm

#endif  // __SSE2__
#endif
