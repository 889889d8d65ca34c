// The frames of a call, kept as a small window of the latest records.
//
// Only the tail of the frame sequence can still change once written: the
// end-of-list shift moves one field of each frame one frame earlier, and the
// tail trim removes frames that use either of the last two pictures. A frame
// completed before the step of the second-to-last picture uses only earlier
// pictures, and each picture's step completes at most two frames, so at
// most four frames can use the last two pictures; the shift can pull one of
// their pictures into one frame before them, making five. The trim walks
// back from the end and stops at the first frame it keeps, so it never
// reaches further back than those five frames.
//
// The window keeps the latest kRetainedFrames complete frames plus one
// scratch slot just past them, into which a step may write a frame before
// it knows whether the frame is complete. With seven retained frames there
// are two to spare over the five that can change; every frame that has left
// the window is final and counts only in the frame number.
//
// The procedures fill the window only when the list ends: while the walk
// goes on they keep their state and frame number alone, and at the end
// they replay their last pictures (RunStepper), which writes the records
// of the latest frames.
#ifndef PARSEQVM_ACCOUNTING_FRAME_TABLE_H
#define PARSEQVM_ACCOUNTING_FRAME_TABLE_H

#include <array>
#include <cstdint>

#include "accounting/frame_record.h"

namespace parseqvm {

class FrameTable {
 public:
  static constexpr std::uint32_t kSlots = 8;  // a power of two
  static constexpr std::uint32_t kRetainedFrames = kSlots - 1;

  void clear() { records_ = {}; }

  // The record of frame `frame_number`; valid for the latest kSlots frame
  // numbers, the scratch slot's included.
  FrameRecord& at(std::uint64_t frame_number) {
    return records_[frame_number & (kSlots - 1)];
  }
  const FrameRecord& at(std::uint64_t frame_number) const {
    return records_[frame_number & (kSlots - 1)];
  }

  // Stores a record whose pictures are packed into one word, the top
  // picture in the low half; the compiler makes it one store.
  void set(std::uint64_t frame_number, std::uint64_t packed) {
    at(frame_number) = {static_cast<std::uint32_t>(packed),
                        static_cast<std::uint32_t>(packed >> 32)};
  }
  static constexpr std::uint64_t pack(std::uint32_t top, std::uint32_t bottom) {
    return std::uint64_t{bottom} << 32 | top;
  }

  // The lowest frame number among the retained complete frames, when
  // `frames` frames are complete.
  static std::uint64_t first_retained(std::uint64_t frames) {
    return frames > kRetainedFrames ? frames - kRetainedFrames : 0;
  }

 private:
  std::array<FrameRecord, kSlots> records_{};
};

// Removes the frames at the end that use picture picture_count - 2 or
// picture_count - 1 and returns the number of frames left. The threshold is
// computed in unsigned 32-bit arithmetic, so for 0 or 1 pictures it wraps
// to the top of the range and nothing is trimmed. Picture numbers never
// decrease along the table, so the first frame kept ends the walk.
inline std::uint64_t trim_tail(const FrameTable& table, std::uint64_t frames,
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
