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

// The class of a picture, all that accounting needs of its flag, and the
// classes of a run of pictures: picture i's class in bits
// kBitsPerPicture * i and up, with repeat_first_field and top_field_first at
// these offsets. The walk's kernels and the accounting's run tables both
// rely on this layout.
struct PictureClasses {
  static constexpr unsigned kRepeatFirstFieldBit = 0;
  static constexpr unsigned kTopFieldFirstBit = 1;
  static constexpr unsigned kBitsPerPicture = 2;
  // Every picture's repeat_first_field bit, and every top_field_first bit,
  // of the classes of up to 32 pictures in one 64-bit word.
  static constexpr std::uint64_t kRepeatFirstFieldBits =
      0x5555555555555555u << kRepeatFirstFieldBit;
  static constexpr std::uint64_t kTopFieldFirstBits = 0x5555555555555555u
                                                      << kTopFieldFirstBit;
};
static_assert(PictureClasses::kBitsPerPicture == 2 &&
                  (PictureClasses::kRepeatFirstFieldBits &
                   PictureClasses::kTopFieldFirstBits) == 0,
              "the masks of the classes' bits are laid out for two bits each");

// The two together: repeat_first_field in bit 0, top_field_first in bit 1.
constexpr std::uint32_t picture_class(std::uint32_t flag_value) {
  return (repeat_first_field(flag_value) ? 1u : 0u) |
         (top_field_first(flag_value) ? 2u : 0u);
}
constexpr bool class_top_field_first(std::uint32_t picture_class) {
  return (picture_class & 2u) != 0;
}

}  // namespace parseqvm

#endif
