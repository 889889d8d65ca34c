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

// The pictures of a block of the input, up to kMaxPictures: their packed
// classes, and the top_field_first bits of those that repeat their first
// field, in order from the lowest bit, which is all that field pairing
// needs of them but for the last two.
struct PictureBlock {
  static constexpr std::uint32_t kMaxPictures = 32;

  std::uint32_t count = 0;  // 1 to kMaxPictures
  std::uint64_t classes = 0;
  std::uint32_t repeats = 0;  // how many repeat their first field
  std::uint64_t repeat_tops = 0;
};
static_assert(PictureClass::shift_of(PictureBlock::kMaxPictures) <= 64,
              "a block's classes must fit their word");

}  // namespace parseqvm

#endif
