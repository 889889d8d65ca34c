// Group headers read with SSE2, by their layout. In a real file one
// header looks much like the last: the group number and the position keep
// their number of digits for long stretches, the identifiers change every
// few hundred groups, and the spacing never does. So the reader keeps the
// layout of the last header (which bytes were whitespace, which decimal,
// which hexadecimal) and checks the next header's 32 bytes against it in a
// few word-wide comparisons; when they fit, every field is where it was,
// and the identifiers need reading only when their bytes changed. The
// cursor then moves on by the layout's length, which does not wait for
// any field to be scanned. Any other header is read by
// read_group_fields_in_chunk, whose results this gives exactly.
#ifndef PARSEQVM_FRAMEMAP_GROUP_HEADER_SSE2_H
#define PARSEQVM_FRAMEMAP_GROUP_HEADER_SSE2_H

#if defined(__SSE2__)

#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framemap/group_header.h"
#include "framemap/reading_operations.h"

namespace parseqvm {

class Sse2HeaderReader {
 public:
  // As read_group_fields_in_chunk: `p` is at the header's 7.
  const unsigned char* read(const unsigned char* p, const unsigned char* limit,
                            GroupFields& fields) {
    if (limit - p <= kReach)
      return read_group_fields_in_chunk(p, limit, fields);
    const Masks masks = masks_of(p);
    if (!fits(masks) && !learn(masks)) {
      return read_group_fields_in_chunk(p, limit, fields);
    }
    std::uint64_t ids;
    std::memcpy(&ids, p + layout_.ids_start, sizeof ids);
    ids &= layout_.ids_mask;
    if (ids != ids_bytes_) {
      ids_bytes_ = ids;
      ids_ = {decimal_at(p, layout_.ids_start, layout_.id_first_end),
              decimal_at(p, layout_.id_second_start, layout_.fields_end)};
    }
    fields = ids_;
    return p + layout_.fields_end;
  }

 private:
  static constexpr std::uint32_t kWindow = 32;
  // The window, and the word that holds the identifiers, which starts
  // within it.
  static constexpr std::ptrdiff_t kReach = kWindow + 8;

  // Bit i describes byte i of the 32 from the 7.
  struct Masks {
    std::uint32_t space;
    std::uint32_t decimal;
    std::uint32_t hex;
  };

  // Where the last header's fields were, as the masks of the bytes that
  // must be whitespace, decimal digits and hexadecimal digits: the gaps
  // and the byte after the second identifier, the group number and the
  // identifiers, the position.
  struct Layout {
    std::uint32_t space = 0;
    std::uint32_t decimal = 0;
    std::uint32_t hex = 0;
    std::uint32_t ids_start = 0;  // the first identifier's first digit
    std::uint32_t id_first_end = 0;
    std::uint32_t id_second_start = 0;
    std::uint32_t fields_end = 0;  // the byte after the second identifier
    std::uint64_t ids_mask = 0;    // the identifiers' bytes in a word
  };

  static std::uint32_t bytes_at_most(__m128i values, char most) {
    const __m128i bound = _mm_set1_epi8(most);
    return static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(values, bound), bound)));
  }

  static Masks masks_of(const unsigned char* p) {
    Masks masks{0, 0, 0};
    for (int half = 0; half < 2; ++half) {
      const __m128i v =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * half));
      // Whitespace: a space, or tab to CR (0x09-0x0D).
      const std::uint32_t spaces =
          static_cast<std::uint32_t>(
              _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))) |
          bytes_at_most(_mm_sub_epi8(v, _mm_set1_epi8(0x09)), 4);
      const std::uint32_t digits =
          bytes_at_most(_mm_sub_epi8(v, _mm_set1_epi8('0')), 9);
      // Setting bit 5 maps A-F onto a-f and nothing else onto them.
      const std::uint32_t letters =
          bytes_at_most(_mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)),
                                     _mm_set1_epi8('a')),
                        5);
      masks.space |= spaces << (16 * half);
      masks.decimal |= digits << (16 * half);
      masks.hex |= (digits | letters) << (16 * half);
    }
    return masks;
  }

  bool fits(const Masks& masks) const {
    return layout_.fields_end != 0 &&
           (masks.space & layout_.space) == layout_.space &&
           (masks.decimal & layout_.decimal) == layout_.decimal &&
           (masks.hex & layout_.hex) == layout_.hex;
  }

  // The bits from `start` up to `end`, not included.
  static std::uint32_t bits(std::uint32_t start, std::uint32_t end) {
    return static_cast<std::uint32_t>((std::uint64_t{1} << end) -
                                      (std::uint64_t{1} << start));
  }
  // The first byte at or after `from` that is not in `mask`; 32 if none.
  static std::uint32_t first_not(std::uint32_t mask, std::uint32_t from) {
    const std::uint64_t others = ~std::uint64_t{mask} & (~0ull << from);
    return static_cast<std::uint32_t>(std::countr_zero(others));
  }

  // Takes the header's layout when it has the plain shape: whitespace
  // after the 7 and between the fields, every field a run of its digits,
  // all within the window, and identifiers of 8 bytes or fewer together.
  // The layout also asks for whitespace after the second identifier, so
  // that a header whose identifier runs on does not fit it.
  bool learn(const Masks& masks) {
    layout_ = {};
    ids_bytes_ = ~0ull;  // no word of digits can equal it
    Layout layout;
    std::uint32_t end = 1;
    std::uint32_t starts[4];
    std::uint32_t ends[4];
    for (int field = 0; field < 4; ++field) {
      const std::uint32_t start = first_not(masks.space, end);
      if (start == end || start >= kWindow) return false;  // no whitespace
      const std::uint32_t digits = field == 1 ? masks.hex : masks.decimal;
      end = first_not(digits, start);
      if (end == start || end >= kWindow) return false;
      layout.space |= bits(field == 0 ? 1 : ends[field - 1], start);
      (field == 1 ? layout.hex : layout.decimal) |= bits(start, end);
      starts[field] = start;
      ends[field] = end;
    }
    layout.space |= bits(end, end + 1);
    layout.ids_start = starts[2];
    layout.id_first_end = ends[2];
    layout.id_second_start = starts[3];
    layout.fields_end = ends[3];
    const std::uint32_t ids_length = layout.fields_end - layout.ids_start;
    if (ids_length > 8) return false;
    layout.ids_mask = ~0ull >> (64 - 8 * ids_length);
    layout_ = layout;
    return true;
  }

  static std::int32_t decimal_at(const unsigned char* p, std::uint32_t start,
                                 std::uint32_t end) {
    std::uint32_t value = 0;
    for (std::uint32_t i = start; i < end; ++i) {
      value = value * 10u + static_cast<std::uint32_t>(p[i] - '0');
    }
    return static_cast<std::int32_t>(value);
  }

  Layout layout_;
  std::uint64_t ids_bytes_ = ~0ull;  // the identifiers' bytes last read
  GroupFields ids_;
};

}  // namespace parseqvm

#endif  // __SSE2__
#endif
