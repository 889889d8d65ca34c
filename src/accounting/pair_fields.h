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

  // Builds its frames in `table`.
  PairFields(FrameTable& table, EndShift end_shift)
      : table_(&table), end_shift_(end_shift) {}

  void start();
  void add_picture(std::uint32_t picture_number, std::uint32_t flag_value);
  // The complete frames so far; a field left pending is not counted.
  std::uint64_t frames_so_far() const { return completed_frames_; }
  // The shift (ShiftFields only), then the tail trim; returns frame_count.
  std::uint64_t finish(std::uint32_t picture_count);

 private:
  // The field that waits for its partner in the partial record: it decides
  // how the next picture's first field completes a frame.
  enum PendingField : std::uint8_t { kNone, kTop, kBottom };

  // What a picture's third field does, indexed by the field pending before
  // the picture (times 4) plus repeat_first_field plus 2 * top_field_first:
  // the field pending after the picture in bits 0-1, and in bit 2 whether
  // the third field completed a second frame.
  static constexpr std::uint8_t kNoThird = 0;  // with no third field
  static constexpr std::uint8_t kCompletes = 4;
  static constexpr std::uint8_t kThirdField[12] = {
      // Nothing pending: a third field starts a partial record.
      kNone, kBottom, kNone, kTop,
      // A top field pending: a third bottom field completes the partial
      // record, a third top field is dropped.
      kTop, kNone | kCompletes, kTop, kTop,
      // A bottom field pending: the other way round.
      kBottom, kBottom, kBottom, kNone | kCompletes};

  void shift_fields();

  FrameTable* table_;
  EndShift end_shift_;
  std::uint64_t completed_frames_ = 0;
  // The picture whose field the partial record holds, while one is pending.
  std::uint32_t pending_picture_ = 0;
  PendingField pending_ = kNone;
  bool first_picture_tff_ = false;
};

inline void PairFields::add_picture(std::uint32_t k, std::uint32_t flag_value) {
  const bool tff = top_field_first(flag_value);
  if (k == 0) first_picture_tff_ = tff;
  const std::uint8_t third = kThirdField[pending_ * 4u + (flag_value & 1u) +
                                         (tff ? 2u : 0u)];
  // The first field completes the partial record: as its bottom field when
  // a top field is pending, as its top field when a bottom field is. With
  // nothing pending the picture's two fields form a frame of their own.
  // Either way the picture's second field is what a partial record holds
  // next, so the pending field keeps its kind.
  const std::uint32_t top = pending_ == kTop ? pending_picture_ : k;
  const std::uint32_t bottom = pending_ == kBottom ? pending_picture_ : k;
  table_->at(completed_frames_) = {top, bottom};
  ++completed_frames_;
  // A third field that completes the new partial record makes a frame of
  // this picture alone. It is written to the scratch slot in any case and
  // counted only when complete, which keeps the step free of branches.
  table_->at(completed_frames_) = {k, k};
  completed_frames_ += third >> 2;
  pending_ = static_cast<PendingField>(third & 3u);
  pending_picture_ = k;
}

}  // namespace parseqvm

#endif
