// Recognizes the commonest stretch of an entry list, plain picture entries
// of one digit each on lines of their own ("\nd\nd\nd\nd", each d a flag
// digit other than 7 and 9), up to four at a time with one 64-bit load and
// a few word-wide operations instead of a table lookup per byte. Portable
// C++: the word is assembled with memcpy and read in little-endian order;
// on a big-endian target the recognizer reports no picture and the
// byte-wise path reads everything.
//
// A scanner (WordScanner here, Sse2Scanner in plain_pictures_sse2.h) is
// what the entry walk uses: kEntries entries at a time, through
//   static bool full_block(const unsigned char* p, std::uint32_t& classes);
//       kEntries entries and then the LF of the next one;
//   static PlainEntries leading(const unsigned char* p);
//       however many entries lead, each followed by a byte that does not
//       continue its number;
// both reading exactly kBytesRead bytes.
#ifndef PARSEQVM_FRAMEMAP_PLAIN_PICTURES_H
#define PARSEQVM_FRAMEMAP_PLAIN_PICTURES_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "accounting/picture_run.h"
#include "framemap/char_class.h"

namespace parseqvm {

namespace detail {
constexpr std::uint64_t kLanes = 0x0001000100010001u;

// Each 16-bit lane of the word is one entry: the LF in its low byte, the
// digit in its high byte. After the XOR a lane of the right shape reads
// 0x0d00, d the digit's value, and only then.
inline std::uint64_t lanes_of(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word ^ (0x300A * kLanes);
}
// Bits 12-15 and 0-7 of a lane are clear when its shape is right, leaving
// a value 0-15 in bits 8-11, which the digit test narrows to 0-6 and 8.
constexpr std::uint64_t kShapeBits = 0xF0FF * kLanes;

inline std::uint64_t digit_values(std::uint64_t lanes) {
  return (lanes >> 8) & (0x000F * kLanes);
}
// Bit 4 of a lane is set for a value of 9 or more (value + 7 reaches 16)
// or of 7 (value ^ 7 is 0, so + 15 stays below 16).
inline std::uint64_t bad_digits(std::uint64_t digits) {
  return ((digits + 7 * kLanes) | ~((digits ^ 7 * kLanes) + 15 * kLanes)) &
         (0x0010 * kLanes);
}
// The class of each lane in bits 0-1 of the result, picture i's at 2i:
// repeat_first_field is bit 0 of the value, top_field_first holds for
// values of 2 and more. The multiplication gathers the four lanes' bits
// into bits 48-55.
inline std::uint32_t lane_classes(std::uint64_t digits) {
  const std::uint64_t classes =
      (digits & kLanes) | ((digits + 14 * kLanes) & (0x0010 * kLanes)) >> 3;
  constexpr std::uint64_t kGather =
      std::uint64_t{1} << 48 | std::uint64_t{1} << 34 | std::uint64_t{1} << 20 |
      std::uint64_t{1} << 6;
  return static_cast<std::uint32_t>((classes * kGather) >> 48) & 0xFFu;
}
}  // namespace detail

// The commonest case alone: four entries and then the LF of the next, so
// that nothing continues the fourth number and no x follows it. Stores the
// four classes and returns true. Reads exactly 9 bytes.
inline bool four_plain_pictures(const unsigned char* p,
                                std::uint32_t& classes) {
  if constexpr (std::endian::native != std::endian::little) {
    return false;
  } else {
    const std::uint64_t lanes = detail::lanes_of(p);
    const std::uint64_t digits = detail::digit_values(lanes);
    if (((lanes & detail::kShapeBits) | detail::bad_digits(digits)) != 0 ||
        p[8] != '\n') {
      return false;
    }
    classes = detail::lane_classes(digits);
    return true;
  }
}

// Up to eight plain entries: their number and their classes, entry i's in
// bits 2i and 2i + 1.
struct PlainEntries {
  std::uint32_t count = 0;
  std::uint32_t classes = 0;
};

// The leading entries of the 9 bytes at p that are each an LF, a flag
// digit and then a byte that does not continue the number: their number
// (0 to 4) and classes. Reads exactly 9 bytes.
inline PictureRun plain_pictures(const unsigned char* p) {
  if constexpr (std::endian::native != std::endian::little) {
    return {};
  } else {
    const std::uint64_t lanes = detail::lanes_of(p);
    const std::uint64_t digits = detail::digit_values(lanes);
    // Bit 15 of a lane is set when any of its shape bits is: the top bit
    // is masked before the addition, so that no carry crosses lanes.
    const std::uint64_t shape = lanes & detail::kShapeBits;
    const std::uint64_t bad_shape =
        (((shape & (0x7FFF * detail::kLanes)) + 0x7FFF * detail::kLanes) |
         shape) &
        (0x8000 * detail::kLanes);
    std::uint32_t count = static_cast<std::uint32_t>(std::countr_zero(
                              bad_shape | detail::bad_digits(digits) << 11)) /
                          16;
    // The byte after the last digit must not be a digit, or the number
    // goes on: lane `count`'s first byte, or p[8] after four.
    if (count > 0 && is_digit(p[2 * count])) --count;
    return {count, detail::lane_classes(digits)};
  }
}

struct WordScanner {
  static constexpr std::uint32_t kEntries = PictureRun::kMaxPictures;
  static constexpr std::size_t kBytesRead = 2 * kEntries + 1;

  static bool full_block(const unsigned char* p, std::uint32_t& classes) {
    return four_plain_pictures(p, classes);
  }
  static PlainEntries leading(const unsigned char* p) {
    const PictureRun run = plain_pictures(p);
    return {run.count, run.classes};
  }
};

}  // namespace parseqvm

#endif
