// Recognizes the commonest stretch of an entry list, plain picture entries
// of one digit each on lines of their own ("\nd\nd\nd\nd", each d a flag
// digit other than 7 and 9), up to four at a time with one 64-bit load and
// a few word-wide operations instead of a table lookup per byte. Portable
// C++: the word is assembled with memcpy and read in little-endian order;
// on a big-endian target the recognizer reports no picture and the
// byte-wise path reads everything.
#ifndef PARSEQVM_FRAMEMAP_PLAIN_PICTURES_H
#define PARSEQVM_FRAMEMAP_PLAIN_PICTURES_H

#include <bit>
#include <cstdint>
#include <cstring>

#include "accounting/picture_run.h"
#include "framemap/char_class.h"

namespace parseqvm {

// The leading entries of the 9 bytes at p that are each an LF, a flag
// digit and then a byte that does not continue the number: their number
// (0 to 4) and classes. Reads exactly 9 bytes.
inline PictureRun plain_pictures(const unsigned char* p) {
  if constexpr (std::endian::native != std::endian::little) {
    return {};
  } else {
    // Each 16-bit lane of the word is one entry: the LF in its low byte,
    // the digit in its high byte.
    constexpr std::uint64_t kLanes = 0x0001000100010001u;
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);

    // Bit 15 of a lane is set unless the lane is an LF and a byte '0' to
    // '?' (high nibble 3), which the digit test below narrows to 0-6 and 8.
    const std::uint64_t shape = (word & (0xF0FF * kLanes)) ^ (0x300A * kLanes);
    const std::uint64_t bad_shape =
        (((shape & (0x7FFF * kLanes)) + 0x7FFF * kLanes) | shape) &
        (0x8000 * kLanes);
    // Bit 4 of a lane is set for a value of 9 or more (value + 7 reaches
    // 16) or of 7 (value ^ 7 is 0, so + 15 stays below 16).
    const std::uint64_t digits = (word >> 8) & (0x000F * kLanes);
    const std::uint64_t bad_digit =
        ((digits + 7 * kLanes) | ~((digits ^ 7 * kLanes) + 15 * kLanes)) &
        (0x0010 * kLanes);
    std::uint32_t count = static_cast<std::uint32_t>(
                              std::countr_zero(bad_shape | bad_digit << 11)) /
                          16;
    // The byte after the last digit must not be a digit, or the number
    // goes on: lane `count`'s first byte, or p[8] after four.
    if (count > 0 && is_digit(p[2 * count])) --count;

    // The class of each lane in its bits 0-1: repeat_first_field is bit 0
    // of the value, top_field_first holds for values of 2 and more. The
    // multiplication gathers the four lanes' bits into bits 48-55.
    const std::uint64_t classes =
        (digits & kLanes) | ((digits + 14 * kLanes) & (0x0010 * kLanes)) >> 3;
    constexpr std::uint64_t kGather =
        std::uint64_t{1} << 48 | std::uint64_t{1} << 34 |
        std::uint64_t{1} << 20 | std::uint64_t{1} << 6;
    return {count,
            static_cast<std::uint32_t>((classes * kGather) >> 48) & 0xFFu};
  }
}

}  // namespace parseqvm

#endif
