// A run of up to four consecutive pictures, as the entry walk hands them to
// a procedure: their number and their classes (see picture_class).
#ifndef PARSEQVM_FRAMEMAP_PICTURE_RUN_H
#define PARSEQVM_FRAMEMAP_PICTURE_RUN_H

#include <cstdint>

#include "framemap/picture_flag.h"

namespace parseqvm {

struct PictureRun {
  static constexpr std::uint32_t kMaxPictures = 4;

  // 1 to kMaxPictures.
  std::uint32_t count = 0;
  // The class of the run's picture i in bits 2i and 2i + 1. Bits past the
  // run's last picture may hold anything.
  std::uint32_t classes = 0;

  static constexpr PictureRun single(std::uint32_t flag_value) {
    return {1, picture_class(flag_value)};
  }
};

}  // namespace parseqvm

#endif
