// What one picture's step of a frame-accounting procedure leads to.
#ifndef PARSEQVM_ACCOUNTING_PICTURE_STEP_H
#define PARSEQVM_ACCOUNTING_PICTURE_STEP_H

#include <array>
#include <cstdint>

#include "accounting/frame_record.h"

namespace parseqvm {

// The procedure's state after the picture, and the frames the picture
// completed, in order: `frames` of them, at most two.
template <typename State>
struct PictureStep {
  static constexpr std::uint32_t kMaxFrames = 2;

  State state{};
  std::uint32_t frames = 0;
  std::array<FrameRecord, kMaxFrames> completed{};

  constexpr void complete(FrameRecord frame) { completed[frames++] = frame; }
};

}  // namespace parseqvm

#endif
