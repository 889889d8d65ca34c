// The classes that a kernel tells of each byte of a block, each by the
// format's own predicates (format/grammar.h, format/picture_flag.h). This is
// the one statement of what each class holds: the fallback set tests a byte
// with in_class(), and the tables of the other sets are computed from it at
// compile time (kernels/nibble_tables.h, kernels/byte_ranges.h), so that a
// change to the format's classes changes every set with it.
#ifndef PARSEQVM_KERNELS_BYTE_CLASSES_H
#define PARSEQVM_KERNELS_BYTE_CLASSES_H

#include <cstdint>

#include "format/grammar.h"
#include "format/picture_flag.h"

namespace parseqvm {

// One per class of BlockClasses but its repeat_first_field bits, which are
// every byte's own bit 0 (see below).
enum ByteClass : unsigned {
  kSpaceByte,
  kDigitByte,
  kHexLetterByte,
  kFlagSuffixByte,
  kPlusSignByte,
  kNotFlagDigitByte,
  kTopFieldFirstDigitByte,
  kByteClassCount
};

// The value of a digit byte.
constexpr std::uint32_t digit_value(unsigned char c) {
  return static_cast<std::uint32_t>(c - '0');
}

constexpr bool in_class(ByteClass byte_class, unsigned char c) {
  switch (byte_class) {
    case kSpaceByte:
      return is_space(c);
    case kDigitByte:
      return is_digit(c);
    case kHexLetterByte:
      return is_hex_digit(c) && !is_digit(c);
    case kFlagSuffixByte:
      return c == kFlagSuffix;
    case kPlusSignByte:
      return c == kPlusSign;
    // A digit that is no picture flag on its own: the 7 that begins a group
    // header, and the 9 of an end value.
    case kNotFlagDigitByte:
      return is_digit(c) && !is_picture_flag_value(digit_value(c));
    // A digit whose flag has the first field on top.
    case kTopFieldFirstDigitByte:
      return is_digit(c) && top_field_first(digit_value(c));
    case kByteClassCount:
      break;
  }
  return false;
}

// A digit's repeat_first_field is its byte's bit 0, since '0' is even: the
// kernels take that bit of every byte as it stands, with no table.
constexpr bool repeat_first_field_bit(unsigned char c) { return (c & 1u) != 0; }

namespace byte_class_checks {
constexpr bool digits_repeat_first_field_by_bit_0() {
  for (unsigned c = 0; c < 256; ++c) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_digit(byte) &&
        repeat_first_field(digit_value(byte)) != repeat_first_field_bit(byte)) {
      return false;
    }
  }
  return true;
}
}  // namespace byte_class_checks
static_assert(byte_class_checks::digits_repeat_first_field_by_bit_0(),
              "a digit's repeat_first_field must be its byte's bit 0: the "
              "kernels read it from there");

}  // namespace parseqvm

#endif
