// The two bits of a picture flag that frame accounting works with.
#ifndef PARSEQVM_FRAMEMAP_PICTURE_FLAG_H
#define PARSEQVM_FRAMEMAP_PICTURE_FLAG_H

#include <cstdint>

namespace parseqvm {

// Bit 0: the picture carries a third field that repeats its first.
constexpr bool repeat_first_field(std::uint32_t flag_value) {
  return (flag_value & 1u) != 0;
}

// Any bit other than bit 0: the first field is the top field.
constexpr bool top_field_first(std::uint32_t flag_value) {
  return (flag_value >> 1) != 0;
}

// The two together, all that accounting needs of a flag: repeat_first_field
// in bit 0, top_field_first in bit 1.
constexpr std::uint32_t picture_class(std::uint32_t flag_value) {
  return (repeat_first_field(flag_value) ? 1u : 0u) |
         (top_field_first(flag_value) ? 2u : 0u);
}
constexpr bool class_top_field_first(std::uint32_t picture_class) {
  return (picture_class & 2u) != 0;
}

}  // namespace parseqvm

#endif
