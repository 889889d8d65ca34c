// Recognizes the commonest stretch of an entry list, four plain picture
// entries of one digit each on lines of their own ("\nd\nd\nd\nd", each d a
// flag digit other than 7 and 9), with one 64-bit load and a few word-wide
// operations instead of a table lookup per byte. Portable C++: the word is
// assembled with memcpy and read in little-endian order; on a big-endian
// target the recognizer reports no match and the byte-wise path reads
// everything.
#ifndef PARSEQVM_FRAMEMAP_PLAIN_PICTURES_H
#define PARSEQVM_FRAMEMAP_PLAIN_PICTURES_H

#include <bit>
#include <cstdint>
#include <cstring>

namespace parseqvm {

// If the 8 bytes at p are "\nd\nd\nd\nd" as above, stores the four flag
// values in the low 4 bits of the four 16-bit lanes of `flags` (the first
// picture's in the lowest lane) and returns true. Reads exactly 8 bytes.
inline bool four_plain_pictures(const unsigned char* p, std::uint64_t& flags) {
  if constexpr (std::endian::native != std::endian::little) {
    return false;
  } else {
    constexpr std::uint64_t kLanes = 0x0001000100010001u;
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    // Bytes 0, 2, 4, 6 are LF; bytes 1, 3, 5, 7 are '0' to '9' or ':' to
    // '?' (the high nibble 3), narrowed below to 0-6 and 8.
    if ((word & (0xF0FF * kLanes)) != (0x300A * kLanes)) return false;
    const std::uint64_t digits = (word >> 8) & (0x000F * kLanes);
    // Per lane: value <= 8, since value + 7 stays below 16 ...
    if (((digits + 7 * kLanes) & (0x0010 * kLanes)) != 0) return false;
    // ... and value != 7, since value ^ 7 is then nonzero and + 15 carries.
    if ((((digits ^ 7 * kLanes) + 15 * kLanes) & (0x0010 * kLanes)) !=
        0x0010 * kLanes) {
      return false;
    }
    flags = digits;
    return true;
  }
}

}  // namespace parseqvm

#endif
