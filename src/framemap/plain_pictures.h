// Recognizes the commonest stretch of an entry list, plain picture entries
// of one digit each on lines of their own ("\nd\nd\nd\nd", each d a flag
// digit other than 7 and 9), a block of them at a time instead of a table
// lookup per byte.
//
// A scanner is what the entry walk uses to read straight from the chunk:
// kEntries plain entries per step, through
//   static PlainEntries scan(const unsigned char* p);
// which reads exactly kBytesRead bytes at p, and the fields of group
// headers of the common shape, through
//   const unsigned char* read_header(const unsigned char* p,
//                                    const unsigned char* limit,
//                                    GroupFields& fields);
// which gives what read_group_fields_in_chunk gives. A walk keeps one
// scanner throughout. WordScanner here is portable C++, four entries per
// 64-bit word; Sse2Scanner in plain_pictures_sse2.h does eight per step on
// targets with SSE2 and reads headers by their layout. Both give the same
// results.
#ifndef PARSEQVM_FRAMEMAP_PLAIN_PICTURES_H
#define PARSEQVM_FRAMEMAP_PLAIN_PICTURES_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framemap/picture_run.h"
#include "framemap/char_class.h"
#include "framemap/group_header.h"

namespace parseqvm {

// What a scanner found at p: the leading entries that are each one
// whitespace byte (an LF, or for a scanner with kSpaceBeforeDigit also a
// space), a flag digit and then a byte that does not continue the number
// (up to eight), and their classes, entry i's in bits 2i and 2i + 1 (bits
// past the count may hold anything). `full` is the common case: a whole
// block of entries and then the LF of the next entry, so that nothing, an
// x included, follows the last one.
struct PlainEntries {
  std::uint32_t count = 0;
  std::uint32_t classes = 0;
  bool full = false;
};

// The word is assembled with memcpy and read in little-endian order; on a
// big-endian target the scanner reports no entry and the byte-wise path
// reads everything.
struct WordScanner {
  static constexpr std::uint32_t kEntries = PictureRun::kMaxPictures;
  static constexpr bool kSpaceBeforeDigit = false;
  static constexpr std::size_t kBytesRead = 2 * kEntries + 1;

  const unsigned char* read_header(const unsigned char* p,
                                   const unsigned char* limit,
                                   GroupFields& fields) {
    return read_group_fields_in_chunk(p, limit, fields);
  }

  static PlainEntries scan(const unsigned char* p) {
    if constexpr (std::endian::native != std::endian::little) {
      return {};
    } else {
      const std::uint64_t lanes = lanes_of(p);
      const std::uint64_t digits = digit_values(lanes);
      const std::uint32_t classes = lane_classes(digits);
      const std::uint64_t bad_shape = lanes & kShapeBits;
      if ((bad_shape | bad_digits(digits)) == 0 && p[8] == '\n') {
        return {kEntries, classes, true};
      }
      // Bit 15 of a lane set when any of its shape bits is: the top bit is
      // masked before the addition, so that no carry crosses lanes.
      const std::uint64_t lane_bad_shape =
          (((bad_shape & (0x7FFF * kLanes)) + 0x7FFF * kLanes) | bad_shape) &
          (0x8000 * kLanes);
      std::uint32_t count = static_cast<std::uint32_t>(std::countr_zero(
                                lane_bad_shape | bad_digits(digits) << 11)) /
                            16;
      // The byte after the last digit must not be a digit, or the number
      // goes on: lane `count`'s first byte, or p[8] after four.
      if (count > 0 && is_digit(p[2 * count])) --count;
      return {count, classes, false};
    }
  }

 private:
  static constexpr std::uint64_t kLanes = 0x0001000100010001u;

  // Each 16-bit lane of the word is one entry: the LF in its low byte, the
  // digit in its high byte. After the XOR a lane of the right shape reads
  // 0x0d00, d the digit's value, and only then.
  static std::uint64_t lanes_of(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word ^ (0x300A * kLanes);
  }
  // Bits 12-15 and 0-7 of a lane are clear when its shape is right,
  // leaving a value 0-15 in bits 8-11, which bad_digits narrows to 0-6
  // and 8.
  static constexpr std::uint64_t kShapeBits = 0xF0FF * kLanes;

  static std::uint64_t digit_values(std::uint64_t lanes) {
    return (lanes >> 8) & (0x000F * kLanes);
  }
  // Bit 4 of a lane is set for a value of 9 or more (value + 7 reaches 16)
  // or of 7 (value ^ 7 is 0, so + 15 stays below 16).
  static std::uint64_t bad_digits(std::uint64_t digits) {
    return ((digits + 7 * kLanes) | ~((digits ^ 7 * kLanes) + 15 * kLanes)) &
           (0x0010 * kLanes);
  }
  // The class of each lane: repeat_first_field is bit 0 of the value,
  // top_field_first holds for values of 2 and more. The multiplication
  // gathers the four lanes' two bits into bits 48-55.
  static std::uint32_t lane_classes(std::uint64_t digits) {
    const std::uint64_t classes =
        (digits & kLanes) | ((digits + 14 * kLanes) & (0x0010 * kLanes)) >> 3;
    constexpr std::uint64_t kGather =
        std::uint64_t{1} << 48 | std::uint64_t{1} << 34 |
        std::uint64_t{1} << 20 | std::uint64_t{1} << 6;
    return static_cast<std::uint32_t>((classes * kGather) >> 48) & 0xFFu;
  }
};

}  // namespace parseqvm

#endif
