// The scanner with SSE2, for targets that have it (every x86-64 one):
// eight plain entries, 16 bytes, per step, and group headers by their
// layout (group_header_sse2.h). It gives exactly what the portable
// WordScanner gives.
#ifndef PARSEQVM_FRAMEMAP_PLAIN_PICTURES_SSE2_H
#define PARSEQVM_FRAMEMAP_PLAIN_PICTURES_SSE2_H

#if defined(__SSE2__)
#define PARSEQVM_HAVE_SSE2 1

#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "framemap/char_class.h"
#include "framemap/group_header_sse2.h"
#include "framemap/plain_pictures.h"

namespace parseqvm {

struct Sse2Scanner {
  static constexpr std::uint32_t kEntries = 8;
  static constexpr bool kSpaceBeforeDigit = true;
  static constexpr std::size_t kBytesRead = 2 * kEntries + 1;

  const unsigned char* read_header(const unsigned char* p,
                                   const unsigned char* limit,
                                   GroupFields& fields) {
    return headers_.read(p, limit, fields);
  }

  static PlainEntries scan(const unsigned char* p) {
    const Bytes bytes = classify(p);
    const unsigned char after_block = p[2 * kEntries];
    if (bytes.entries == kAllEntries && after_block == '\n') {
      return {kEntries, bytes.classes, true};
    }
    // An entry whose digit a digit follows is part of a longer number:
    // within the 16 bytes the masks tell, after the last entry p[16] does.
    std::uint32_t entries = bytes.entries;
    if (is_digit(after_block)) entries &= ~kLastEntry;
    // The first entry that is not one, 8 when there is none.
    const std::uint32_t count = static_cast<std::uint32_t>(std::countr_zero(
                                    (~entries & kAllEntries) | 0x10000u)) /
                                2;
    return {count, bytes.classes, false};
  }

 private:
  // Bit 2i set: bytes 2i to 2i + 2 are an LF or space, a flag digit, and a
  // byte that is not a digit (for the last entry, p[16] is not looked at).
  static constexpr std::uint32_t kAllEntries = 0x5555;
  static constexpr std::uint32_t kLastEntry = 0x4000;

  struct Bytes {
    std::uint32_t entries;
    std::uint32_t classes;  // entry i's in bits 2i and 2i + 1
  };

  static Bytes classify(const unsigned char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // The byte before a digit: an LF, or a space, as before a group's first
    // flag.
    const __m128i separator =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                     _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
    // Decimal digits (the unsigned maximum with 9 is 9), and among them the
    // flag digits: 0 to 8 but not 7.
    const __m128i value = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i digit = _mm_cmpeq_epi8(_mm_max_epu8(value, nine), nine);
    const __m128i flag =
        _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(value, _mm_set1_epi8(7)),
                                      _mm_cmpeq_epi8(value, nine)),
                         digit);
    // Per byte: bit 0 of a digit is repeat_first_field (moved to the top
    // of its byte for the mask), and digits above '1' are top field first.
    const __m128i repeats = _mm_slli_epi16(v, 7);
    const __m128i top_first = _mm_cmpgt_epi8(v, _mm_set1_epi8('1'));

    const std::uint32_t separator_bits = mask_of(separator);
    const std::uint32_t digit_bits = mask_of(digit);
    const std::uint32_t flag_bits = mask_of(flag);
    const std::uint32_t repeat_bits = mask_of(repeats);
    const std::uint32_t top_first_bits = mask_of(top_first);
    // Entry i is bytes 2i (separator) and 2i + 1 (digit), and byte 2i + 2
    // must not be a digit; its class goes to bits 2i (repeat_first_field)
    // and 2i + 1 (top_field_first).
    return {
        separator_bits & (flag_bits >> 1) & ~(digit_bits >> 2) & kAllEntries,
        ((repeat_bits >> 1) & 0x5555u) | (top_first_bits & 0xAAAAu)};
  }

  static std::uint32_t mask_of(__m128i bytes) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(bytes));
  }

  Sse2HeaderReader headers_;
};

}  // namespace parseqvm

#endif  // __SSE2__
#endif
