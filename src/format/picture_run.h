// Consecutive pictures as the entry walk hands them to a procedure: a run
// of up to four, by their number and their packed classes (see
// PictureClass), or the pictures of a block of the input.
#ifndef PARSEQVM_FORMAT_PICTURE_RUN_H
#define PARSEQVM_FORMAT_PICTURE_RUN_H

#include <cstdint>

#include "format/picture_flag.h"

namespace parseqvm {

struct PictureRun {
  static constexpr std::uint32_t kMaxPictures = 4;

  // 1 to kMaxPictures.
  std::uint32_t count = 0;
  // The run's classes, packed as PictureClass says: picture i's at
  // PictureClass::shift_of(i). Bits past the run's last picture may hold
  // anything.
  std::uint32_t classes = 0;

  static constexpr PictureRun single(std::uint32_t flag_value) {
    return {1, PictureClass::of(flag_value)};
  }
};
static_assert(PictureClass::shift_of(PictureRun::kMaxPictures) <= 32,
              "a run's classes must fit their word");

// The pictures of a stretch of the input, up to kMaxPictures, by their
// flag bits: bit i of each word for picture i. The top_field_first bits of
// the pictures that repeat their first field, gathered in order from the
// lowest bit, are all that field pairing needs of them but for the last
// two.
struct PictureBlock {
  static constexpr std::uint32_t kMaxPictures = 64;

  std::uint32_t count = 0;  // 1 to kMaxPictures
  std::uint64_t repeat_first_field = 0;
  std::uint64_t top_field_first = 0;
  std::uint32_t repeats = 0;  // how many repeat their first field
  std::uint64_t repeat_tops = 0;

  // The classes of pictures i to i + 3 (below count), packed as PictureRun
  // has them: each picture's two bits spread out to its place.
  constexpr std::uint32_t classes_from(std::uint32_t i) const {
    return every_other_bit_of(repeat_first_field >> i) |
           every_other_bit_of(top_field_first >> i) << 1;
  }

 private:
  // The word's lowest four bits at bits 0, 2, 4 and 6.
  static constexpr std::uint32_t every_other_bit_of(std::uint64_t word) {
    auto bits = static_cast<std::uint32_t>(word & 0xFu);
    bits = (bits | bits << 2) & 0x33u;
    return (bits | bits << 1) & 0x55u;
  }
};
static_assert(PictureClass::kRepeatFirstField == 1 &&
                  PictureClass::kTopFieldFirst == 2 &&
                  PictureRun::kMaxPictures == 4,
              "classes_from builds four pictures' classes in this layout");

}  // namespace parseqvm

#endif
