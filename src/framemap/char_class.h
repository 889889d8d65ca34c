// Character classes of the frame-map format. They are fixed by the format,
// so they are spelt out here rather than taken from <cctype>: no locale can
// change what counts as whitespace or a digit. Every byte, 0x80 to 0xFF
// included, is classified; anything not listed is an ordinary character.
// The tests are arithmetic rather than a table lookup: the scanning loops
// test the byte they have just loaded, and a lookup would add a second
// load to every step.
#ifndef PARSEQVM_FRAMEMAP_CHAR_CLASS_H
#define PARSEQVM_FRAMEMAP_CHAR_CLASS_H

#include <cstdint>

namespace parseqvm {

// Space, tab, LF, VT, FF and CR.
constexpr bool is_space(unsigned char c) {
  constexpr std::uint64_t kSpaces =
      std::uint64_t{1} << ' ' | std::uint64_t{0x1F} << '\t';  // 0x09-0x0D
  return c <= ' ' && ((kSpaces >> c) & 1u) != 0;
}

// 0-9.
constexpr bool is_digit(unsigned char c) {
  return static_cast<unsigned>(c - '0') < 10u;
}

// 0-9, A-F and a-f. Setting bit 5 maps A-F onto a-f and nothing else onto
// them.
constexpr bool is_hex_digit(unsigned char c) {
  return is_digit(c) || static_cast<unsigned>((c | 0x20) - 'a') < 6u;
}

constexpr std::uint32_t hex_digit_value(unsigned char c) {
  if (c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
  return static_cast<std::uint32_t>(c - 'a' + 10);
}

}  // namespace parseqvm

#endif
