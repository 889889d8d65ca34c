/*
 * Derives frame counts from picture flags by keeping a whole table of frames, each naming the
 * pictures that supply its top and bottom fields. run_model sends the flags to count, which adds
 * or drops whole frames, or to pair, which assembles frames field by field and may then shift one
 * field. Both note the frames complete before each picture, then let trim shorten the finished
 * table.
 */
#include "full_table_model.h"

namespace parseqvm_tests {
namespace {

struct Frame {
  std::uint32_t top;
  std::uint32_t bottom;
};

std::uint32_t trim(const std::vector<Frame>& frames, std::uint32_t count,
                   std::uint32_t pictures) {
  // With 5 pictures the threshold is 3, so ending frames that use picture 3 or 4 go. With 0 or 1
  // pictures it wraps to a huge value and nothing is trimmed.
  const std::uint32_t threshold = pictures - 2u;
  while (count > 0 && (frames[count - 1].top >= threshold ||
                       frames[count - 1].bottom >= threshold)) {
    --count;
  }
  return count;
}

ModelResult pair(bool shift, const std::vector<std::uint32_t>& flags) {
  enum Pending { kNone, kTop, kBottom };
  ModelResult result;
  std::vector<Frame> frames;  // complete frames, then the partial one
  std::uint32_t complete = 0;
  Pending pending = kNone;
  bool first_tff = false;
  for (std::uint32_t k = 0; k < flags.size(); ++k) {
    result.frames_before.push_back(complete);
    const bool rff = (flags[k] & 1u) != 0;
    const bool tff = (flags[k] >> 1) != 0;
    if (k == 0) first_tff = tff;
    if (pending == kNone) {
      frames.push_back({k, k});
      ++complete;
    } else {
      // The partial frame already holds the pending field from an earlier picture; this picture
      // supplies the other and leaves its own pending field in a new partial frame.
      if (pending == kTop) frames.back().bottom = k;
      if (pending == kBottom) frames.back().top = k;
      ++complete;
      frames.push_back({k, k});
    }
    if (!rff) continue;
    const Pending third = tff ? kTop : kBottom;
    if (pending == kNone) {
      frames.push_back({k, k});
      pending = third;
    } else if (pending != third) {
      // The partial frame is {k, k} already, so the opposite repeated field completes it: flags 3,
      // 1 give {0,0}, {0,1}, {1,1}. A repeat of the pending field itself changes nothing.
      ++complete;
      pending = kNone;
    }
  }
  frames.resize(complete);
  if (shift && complete >= 2) {
    // Going upwards reads each next frame before it is altered; the last frame keeps its own
    // fields.
    for (std::uint32_t i = 0; i + 1 < complete; ++i) {
      if (first_tff) {
        frames[i].top = frames[i + 1].top;
      } else {
        frames[i].bottom = frames[i + 1].bottom;
      }
    }
  }
  result.frame_count =
      trim(frames, complete, static_cast<std::uint32_t>(flags.size()));
  return result;
}

ModelResult count(const std::vector<std::uint32_t>& flags) {
  ModelResult result;
  std::vector<Frame> frames;
  long long plain = 0;
  long long repeat = 0;
  bool corrected = false;
  for (std::uint32_t k = 0; k < flags.size(); ++k) {
    result.frames_before.push_back(static_cast<std::uint32_t>(frames.size()));
    if ((flags[k] & 1u) != 0) {
      ++repeat;
    } else {
      ++plain;
    }
    // The first correction comes at a difference of 3, later ones at 5: flags 0, 0, 0 give two
    // frames before trimming, and 1, 1, 1 give four.
    const long long limit = corrected ? 5 : 3;
    if (plain - repeat == limit) {
      plain = repeat = 0;
      corrected = true;
    } else {
      frames.push_back({k, k});
    }
    if (repeat - plain == limit) {
      plain = repeat = 0;
      corrected = true;
      frames.push_back({k, k});
    }
  }
  result.frame_count =
      trim(frames, static_cast<std::uint32_t>(frames.size()),
           static_cast<std::uint32_t>(flags.size()));
  return result;
}

}  // namespace

ModelResult run_model(ModelOperation operation,
                      const std::vector<std::uint32_t>& flags) {
  switch (operation) {
    case ModelOperation::kCount:
      return count(flags);
    case ModelOperation::kShift:
      return pair(true, flags);
    case ModelOperation::kPair:
      break;
  }
  return pair(false, flags);
}

}  // namespace parseqvm_tests
