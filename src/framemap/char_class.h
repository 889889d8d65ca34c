// Character classes of the frame-map format. They are fixed by the format,
// so they come from a table of our own rather than <cctype>: no locale can
// change what counts as whitespace or a digit.
#ifndef PARSEQVM_FRAMEMAP_CHAR_CLASS_H
#define PARSEQVM_FRAMEMAP_CHAR_CLASS_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace parseqvm {

enum CharClass : std::uint8_t {
  kSpace = 1,     // space, tab, LF, VT, FF, CR
  kDigit = 2,     // 0-9
  kHexDigit = 4,  // 0-9, A-F, a-f
};

namespace detail {
constexpr void mark_range(std::array<std::uint8_t, 256>& table,
                          std::size_t first, std::size_t last,
                          std::uint8_t classes) {
  for (std::size_t c = first; c <= last; ++c) table[c] |= classes;
}

constexpr std::array<std::uint8_t, 256> make_char_classes() {
  std::array<std::uint8_t, 256> table{};
  mark_range(table, ' ', ' ', kSpace);
  mark_range(table, 0x09, 0x0D, kSpace);  // tab, LF, VT, FF, CR
  mark_range(table, '0', '9', kDigit | kHexDigit);
  mark_range(table, 'A', 'F', kHexDigit);
  mark_range(table, 'a', 'f', kHexDigit);
  return table;
}
inline constexpr std::array<std::uint8_t, 256> kCharClasses =
    make_char_classes();
}  // namespace detail

// Every byte, 0x80 to 0xFF included, is classified; anything not listed is
// an ordinary character.
constexpr bool is_space(unsigned char c) {
  return (detail::kCharClasses[c] & kSpace) != 0;
}
constexpr bool is_digit(unsigned char c) {
  return (detail::kCharClasses[c] & kDigit) != 0;
}
constexpr bool is_hex_digit(unsigned char c) {
  return (detail::kCharClasses[c] & kHexDigit) != 0;
}
constexpr std::uint32_t hex_digit_value(unsigned char c) {
  if (c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
  return static_cast<std::uint32_t>(c - 'a' + 10);
}

}  // namespace parseqvm

#endif
