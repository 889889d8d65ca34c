// The two bits of a picture flag that frame accounting works with, and how
// the walk packs them for a run of pictures.
#ifndef PARSEQVM_FORMAT_PICTURE_FLAG_H
#define PARSEQVM_FORMAT_PICTURE_FLAG_H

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

// A picture's class: the two facts of its flag that accounting needs, in two
// bits. The classes of consecutive pictures are packed side by side, picture
// i's in bits 2i (repeat_first_field) and 2i + 1 (top_field_first). This is
// the one statement of that layout; the scanners that build packed classes
// and the run tables that are indexed by them both rely on it.
struct PictureClass {
  static constexpr std::uint32_t kRepeatFirstField = 1u << 0;
  static constexpr std::uint32_t kTopFieldFirst = 1u << 1;
  static constexpr std::uint32_t kBits = 2;
  static constexpr std::uint32_t kMask = (1u << kBits) - 1;

  static constexpr std::uint32_t of(std::uint32_t flag_value) {
    return (repeat_first_field(flag_value) ? kRepeatFirstField : 0u) |
           (top_field_first(flag_value) ? kTopFieldFirst : 0u);
  }
  static constexpr bool repeats_first_field(std::uint32_t picture_class) {
    return (picture_class & kRepeatFirstField) != 0;
  }
  static constexpr bool top_first(std::uint32_t picture_class) {
    return (picture_class & kTopFieldFirst) != 0;
  }

  // Where picture i's class sits among packed classes.
  static constexpr std::uint32_t shift_of(std::uint32_t i) { return kBits * i; }
  static constexpr std::uint32_t at(std::uint32_t classes, std::uint32_t i) {
    return (classes >> shift_of(i)) & kMask;
  }
  static constexpr std::uint32_t placed(std::uint32_t picture_class,
                                        std::uint32_t i) {
    return picture_class << shift_of(i);
  }
  // Every picture's repeat_first_field bit, and every top_field_first bit,
  // among the packed classes of 32 pictures in a 64-bit word.
  static constexpr std::uint64_t kEveryPicture = 0x5555555555555555u;
  static constexpr std::uint64_t kRepeatFirstFieldOfEach =
      kEveryPicture * kRepeatFirstField;
  static constexpr std::uint64_t kTopFieldFirstOfEach =
      kEveryPicture * kTopFieldFirst;

  // `class_bits` at each of the first `pictures` positions: a mask that
  // keeps those bits of every picture's class.
  static constexpr std::uint32_t in_each(std::uint32_t class_bits,
                                         std::uint32_t pictures) {
    std::uint32_t mask = 0;
    for (std::uint32_t i = 0; i < pictures; ++i) mask |= placed(class_bits, i);
    return mask;
  }
};
static_assert(PictureClass::kMask == (PictureClass::kRepeatFirstField |
                                      PictureClass::kTopFieldFirst),
              "a class is its two flag bits and nothing else");
static_assert(PictureClass::kBits == 2 &&
                  (PictureClass::kRepeatFirstFieldOfEach &
                   PictureClass::kTopFieldFirstOfEach) == 0,
              "kEveryPicture has one bit in every two");

constexpr std::uint32_t picture_class(std::uint32_t flag_value) {
  return PictureClass::of(flag_value);
}

}  // namespace parseqvm

#endif
