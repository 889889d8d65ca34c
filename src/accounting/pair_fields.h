// Field pairing: each picture is split into its two fields, or three when
// repeat_first_field is set, and the fields are paired into frames in the
// order in which they come. Serves every field operation other than 1;
// under field operation 2 (ShiftFields) one field of every frame is moved
// one frame earlier when the list ends.
#ifndef PARSEQVM_ACCOUNTING_PAIR_FIELDS_H
#define PARSEQVM_ACCOUNTING_PAIR_FIELDS_H

#include <cstdint>

#include "accounting/frame_table.h"
#include "accounting/picture_flag.h"

namespace parseqvm {

class PairFields {
 public:
  enum class EndShift { kNone, kShiftFields };

  // `frame_limit`: the most frames the call may complete.
  explicit PairFields(EndShift end_shift,
                      std::uint32_t frame_limit = UINT32_MAX)
      : end_shift_(end_shift), frame_limit_(frame_limit) {}

  void start();
  // Returns false when the frame count would pass the frame limit.
  bool add_picture(std::uint32_t picture_number, std::uint32_t flag_value);
  // The complete frames so far; a partial record is not counted.
  std::uint32_t frames_so_far() const { return completed_frames_; }
  // The shift (ShiftFields only), then the tail trim; returns frame_count.
  std::uint32_t finish(std::uint32_t picture_count);

 private:
  // Which field the partial record at index completed_frames_ holds.
  enum class PendingField { kNone, kTop, kBottom };

  FrameRecord& partial() { return table_.at(completed_frames_); }
  bool complete_partial();
  void shift_fields();

  EndShift end_shift_;
  std::uint32_t frame_limit_;
  FrameTable table_;
  std::uint32_t completed_frames_ = 0;
  PendingField pending_ = PendingField::kNone;
  bool first_picture_tff_ = false;
};

inline bool PairFields::complete_partial() {
  if (completed_frames_ == frame_limit_) return false;
  ++completed_frames_;
  return true;
}

// Stage 1 places the picture's first two fields into the pending partial
// record and a new one (or a frame of their own when nothing is pending);
// stage 2 places the repeated first field.
inline bool PairFields::add_picture(std::uint32_t k, std::uint32_t flag_value) {
  const bool tff = top_field_first(flag_value);
  if (k == 0) first_picture_tff_ = tff;

  switch (pending_) {
    case PendingField::kNone:
      partial() = {k, k};
      if (!complete_partial()) return false;
      break;
    case PendingField::kTop:
      // The first field is taken as the bottom field the partial record
      // waits for, the second as the top field of a new partial record.
      partial().bottom_picture = k;
      if (!complete_partial()) return false;
      partial() = {k, k};
      break;
    case PendingField::kBottom:
      partial().top_picture = k;
      if (!complete_partial()) return false;
      partial() = {k, k};
      break;
  }
  if (!repeat_first_field(flag_value)) return true;

  // The third field repeats the first: a top field when top_field_first.
  const PendingField third = tff ? PendingField::kTop : PendingField::kBottom;
  if (pending_ == PendingField::kNone) {
    partial() = {k, k};
    pending_ = third;
  } else if (pending_ != third) {
    // The partial record already holds k in its other field.
    if (!complete_partial()) return false;
    pending_ = PendingField::kNone;
  }
  // Otherwise the partial record already holds k in that very field and the
  // third field is dropped.
  return true;
}

}  // namespace parseqvm

#endif
