// The frame-map format's vocabulary, written once: its character classes,
// the entry values that mean something other than a picture, and the
// modulo-2^32 accumulators of its numbers. The general reader and the fast
// steps of the walk both use these; the kernels classify bytes by them.
//
// The classes are fixed by the format, so they are spelt out here rather
// than taken from <cctype>: no locale can change what counts as whitespace
// or a digit. Every byte, 0x80 to 0xFF included, is classified; anything
// not listed is an ordinary character.
#ifndef PARSEQVM_FORMAT_GRAMMAR_H
#define PARSEQVM_FORMAT_GRAMMAR_H

#include <cstdint>

namespace parseqvm {

// Space, tab, LF, VT, FF and CR.
constexpr bool is_space(unsigned char c) {
  return c == ' ' || static_cast<unsigned>(c - '\t') <= '\r' - '\t';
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

// The byte that ends the input, as if the file ended there; it and
// everything after it are never read.
inline constexpr unsigned char kInputEndByte = 0x1A;

// The letter that may follow a picture flag directly, and is skipped.
inline constexpr unsigned char kFlagSuffix = 'x';

// Entry values, taken as unsigned 32-bit: 7 begins a group header, 9 or
// more (every negative value among them) ends the list, every other value
// is a picture flag.
inline constexpr std::uint32_t kGroupHeaderValue = 7;
inline constexpr std::uint32_t kFirstEndValue = 9;

// The digits that write those two values alone.
inline constexpr unsigned char kGroupHeaderDigit = '0' + kGroupHeaderValue;
inline constexpr unsigned char kFirstEndDigit = '0' + kFirstEndValue;

// The signs a number may begin with; a minus negates it modulo 2^32.
inline constexpr unsigned char kPlusSign = '+';
inline constexpr unsigned char kMinusSign = '-';

// The x of a hexadecimal number's 0x prefix, in either case.
constexpr bool is_hex_prefix_letter(unsigned char c) {
  return (c | 0x20) == 'x';
}

constexpr bool is_end_value(std::uint32_t entry) {
  return entry >= kFirstEndValue;
}
constexpr bool is_picture_flag_value(std::uint32_t entry) {
  return entry != kGroupHeaderValue && !is_end_value(entry);
}

// Numbers are taken modulo 2^32: each digit is accumulated as value times
// the base plus the digit, and nothing overflows.
constexpr std::uint32_t accumulate_decimal(std::uint32_t value,
                                           unsigned char digit) {
  return value * 10u + static_cast<std::uint32_t>(digit - '0');
}

constexpr std::uint32_t hex_digit_value(unsigned char c) {
  if (c <= '9') return static_cast<std::uint32_t>(c - '0');
  return static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
}
constexpr std::uint32_t accumulate_hexadecimal(std::uint32_t value,
                                               unsigned char digit) {
  return value << 4 | hex_digit_value(digit);
}

}  // namespace parseqvm

#endif
