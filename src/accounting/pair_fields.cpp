#include "accounting/pair_fields.h"

namespace parseqvm {

void PairFields::start() {
  table_->clear();
  completed_frames_ = 0;
  pending_picture_ = 0;
  pending_ = kNone;
  first_picture_tff_ = false;
}

// Each complete frame takes the moved field from the frame after it; the
// last complete frame keeps its own, and a pending field plays no part.
// Frames that have left the window are final, so the shift starts at the
// first retained frame.
void PairFields::shift_fields() {
  const std::uint64_t n = completed_frames_;
  if (n < 2) return;
  for (std::uint64_t i = FrameTable::first_retained(n); i + 1 < n; ++i) {
    FrameRecord& frame = table_->at(i);
    const FrameRecord& next = table_->at(i + 1);
    if (first_picture_tff_) {
      frame.top_picture = next.top_picture;
    } else {
      frame.bottom_picture = next.bottom_picture;
    }
  }
}

std::uint64_t PairFields::finish(std::uint32_t picture_count) {
  if (end_shift_ == EndShift::kShiftFields) shift_fields();
  completed_frames_ = trim_tail(*table_, completed_frames_, picture_count);
  return completed_frames_;
}

}  // namespace parseqvm
