// The commonest shape of a group header, read straight from the current
// chunk: "7", whitespace and the four fields, each an unsigned number (the
// position without a 0x prefix) that ends within the chunk; then, as its
// own step, the group's first picture flag and an optional x. For such a
// header this gives what read_number, read_group_fields, read_number and
// skip_x give, without going through the reader's state; any other shape
// is left to them.
#ifndef PARSEQVM_FRAMEMAP_GROUP_HEADER_H
#define PARSEQVM_FRAMEMAP_GROUP_HEADER_H

#include <cstdint>

#include "framemap/char_class.h"
#include "framemap/digit_words.h"
#include "framemap/reading_operations.h"

namespace parseqvm {

namespace detail {

// Whitespace, then the start of a number with at least 9 bytes of the
// chunk from it (a word to scan and the byte after it). Null otherwise.
inline const unsigned char* skip_to_number(const unsigned char* q,
                                           const unsigned char* limit) {
  while (is_space(*q)) ++q;  // stops at the sentinel at the latest
  return limit - q > 8 ? q : nullptr;
}

// The end of a number whose first `n` digits, counted word-wide, are at q:
// all 8 digits of the word mean that it may go on byte by byte. Null when
// it reaches the chunk's end, where it might go on in the next chunk.
template <bool (*kIsDigit)(unsigned char)>
inline const unsigned char* skip_digits(const unsigned char* q, std::uint32_t n,
                                        const unsigned char* limit) {
  q += n;
  if (n < 8) return q;
  while (kIsDigit(*q)) ++q;  // stops at the sentinel at the latest
  return q == limit ? nullptr : q;
}

// Whitespace and an unsigned decimal number, whose value modulo 2^32 is
// stored; the byte after it, or null. Identifiers and flags are short, so
// a byte at a time is quickest here.
inline const unsigned char* read_unsigned(const unsigned char* q,
                                          const unsigned char* limit,
                                          std::uint32_t& value) {
  while (is_space(*q)) ++q;  // stops at the sentinel at the latest
  if (!is_digit(*q)) return nullptr;
  std::uint32_t magnitude = 0;
  do {
    magnitude = magnitude * 10u + static_cast<std::uint32_t>(*q - '0');
    ++q;
  } while (is_digit(*q));  // stops at the sentinel at the latest
  if (q == limit) return nullptr;
  value = magnitude;
  return q;
}

}  // namespace detail

// `p` is the next entry's first byte, after the whitespace before it.
// Stores the identifiers and returns the byte after the header's fields,
// or null when the header is of another shape or reaches the chunk's end.
// The group number and the position count only by their extent.
inline const unsigned char* read_group_fields_in_chunk(
    const unsigned char* p, const unsigned char* limit, GroupFields& fields) {
  if (p[0] != '7' || !is_space(p[1])) return nullptr;

  // The group number: a decimal number.
  const unsigned char* q = detail::skip_to_number(p + 1, limit);
  if (q == nullptr) return nullptr;
  std::uint32_t n = leading_decimal_digits(q);
  if (n == 0) return nullptr;
  q = detail::skip_digits<is_digit>(q, n, limit);
  if (q == nullptr) return nullptr;

  // The position: hexadecimal digits. After a 0x prefix the scan stops at
  // the x, where no identifier can start, so such a header is left to the
  // general path.
  q = detail::skip_to_number(q, limit);
  if (q == nullptr) return nullptr;
  n = leading_hex_digits(q);
  if (n == 0) return nullptr;
  q = detail::skip_digits<is_hex_digit>(q, n, limit);
  if (q == nullptr) return nullptr;

  std::uint32_t id_first = 0;
  std::uint32_t id_second = 0;
  q = detail::read_unsigned(q, limit, id_first);
  if (q == nullptr) return nullptr;
  q = detail::read_unsigned(q, limit, id_second);
  if (q == nullptr) return nullptr;
  fields = {static_cast<std::int32_t>(id_first),
            static_cast<std::int32_t>(id_second)};
  return q;
}

// The first picture flag after a header's fields, whatever its value, and
// an optional x: the byte after them, or null as above.
inline const unsigned char* read_first_flag_in_chunk(
    const unsigned char* q, const unsigned char* limit,
    std::uint32_t& first_flag) {
  q = detail::read_unsigned(q, limit, first_flag);
  if (q == nullptr) return nullptr;
  if (*q == 'x') ++q;  // the flag ended before the chunk's end
  return q;
}

}  // namespace parseqvm

#endif
