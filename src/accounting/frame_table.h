// The frames of a call, kept as a small window of the latest records, and
// the tail trim that ends every procedure.
//
// Only the tail of the frame sequence can still change once written, and
// only when the list ends: the shift moves one field of each frame one
// frame earlier, and the trim removes the frames that use either of the
// last two pictures. At most five frames can change (RunProcedure's
// replay_last_pictures says why), so a window of the latest eight keeps
// them all with some to spare; every frame that has left the window is
// final and counts only in the frame number.
//
// The procedures fill the window only when the list ends: while the walk
// goes on they keep their state and frame number alone, and at the end
// they replay their last pictures, which writes the records of the latest
// frames.
#ifndef PARSEQVM_ACCOUNTING_FRAME_TABLE_H
#define PARSEQVM_ACCOUNTING_FRAME_TABLE_H

#include <array>
#include <cstdint>

#include "accounting/frame_record.h"

namespace parseqvm {

class FrameTable {
 public:
  static constexpr std::uint32_t kSlots = 8;  // a power of two
  static constexpr std::uint32_t kRetainedFrames = kSlots;

  constexpr void clear() { records_ = {}; }

  // The record of frame `frame_number`; valid for the latest kSlots frame
  // numbers.
  constexpr FrameRecord& at(std::uint64_t frame_number) {
    return records_[frame_number & (kSlots - 1)];
  }
  constexpr const FrameRecord& at(std::uint64_t frame_number) const {
    return records_[frame_number & (kSlots - 1)];
  }

  // The lowest frame number among the retained frames, when `frames`
  // frames are complete.
  static constexpr std::uint64_t first_retained(std::uint64_t frames) {
    return frames > kRetainedFrames ? frames - kRetainedFrames : 0;
  }

 private:
  std::array<FrameRecord, kSlots> records_{};
};

// The tail trim: removes the frames at the end that use picture
// picture_count - 2 or picture_count - 1 and returns the number of frames
// left. The threshold is computed in unsigned 32-bit arithmetic, so for 0
// or 1 pictures it wraps to the top of the range and nothing is trimmed.
// Picture numbers never decrease along the table, so the first frame kept
// ends the walk back.
constexpr std::uint64_t trim_tail(const FrameTable& table, std::uint64_t frames,
                                  std::uint32_t picture_count) {
  const std::uint32_t threshold = picture_count - 2u;
  const std::uint64_t floor = FrameTable::first_retained(frames);
  while (frames > floor) {
    const FrameRecord& last = table.at(frames - 1);
    if (last.top_picture < threshold && last.bottom_picture < threshold) break;
    --frames;
  }
  return frames;
}

}  // namespace parseqvm

#endif
