// A run of up to four consecutive pictures, as the entry walk hands them to
// a procedure: their number and their packed classes (see PictureClass).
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

}  // namespace parseqvm

#endif
