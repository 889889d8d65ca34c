// Field pairing: each picture is split into its two fields, or three when
// repeat_first_field is set, and the fields are paired into frames in the
// order in which they come. Serves every field operation other than 1;
// under field operation 2 (ShiftFields) one field of every frame is moved
// one frame earlier when the list ends.
#ifndef PARSEQVM_ACCOUNTING_PAIR_FIELDS_H
#define PARSEQVM_ACCOUNTING_PAIR_FIELDS_H

#include <cstdint>
#include <initializer_list>

#include "accounting/frame_table.h"
#include "accounting/picture_flag.h"

namespace parseqvm {

namespace detail {
// Packs up to 16 values of 4 bits into one word, the first in bits 0-3.
constexpr std::uint64_t pack_nibbles(
    std::initializer_list<std::uint64_t> values) {
  std::uint64_t packed = 0;
  int shift = 0;
  for (const std::uint64_t value : values) {
    packed |= value << shift;
    shift += 4;
  }
  return packed;
}
}  // namespace detail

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

  // What a picture's third field does, by the field pending before the
  // picture and the picture's flags: the field pending after the picture
  // in bits 0-1, and in bit 2 whether the third field completed a second
  // frame. Entry i sits in bits 4i to 4i + 3 of one constant, for i the
  // pending field times 4 plus repeat_first_field plus 2 * top_field_first;
  // a shift reads it, where a table in memory would put a load on the
  // path from one picture to the next.
  static constexpr std::uint64_t kCompletes = 4;
  static constexpr std::uint64_t kThirdField = detail::pack_nibbles(
      {// Nothing pending: a third field starts a partial record.
       kNone, kBottom, kNone, kTop,
       // A top field pending: a third bottom field completes the partial
       // record, a third top field is dropped.
       kTop, kNone | kCompletes, kTop, kTop,
       // A bottom field pending: the other way round.
       kBottom, kBottom, kBottom, kNone | kCompletes});

  void shift_fields();

  FrameTable* table_;
  EndShift end_shift_;
  std::uint64_t completed_frames_ = 0;
  std::uint32_t pending_ = kNone;  // a PendingField, kept as a full word
  bool first_picture_tff_ = false;
};

inline void PairFields::add_picture(std::uint32_t k, std::uint32_t flag_value) {
  const bool tff = top_field_first(flag_value);
  if (k == 0) first_picture_tff_ = tff;
  const std::uint32_t pending = pending_;
  const std::uint32_t entry = pending * 4 + (flag_value & 1u) + (tff ? 2u : 0u);
  const std::uint64_t third = (kThirdField >> (4 * entry)) & 0xF;
  // The first field completes the partial record: as its bottom field when
  // a top field is pending, as its top field when a bottom field is. The
  // partial record always holds the previous picture's field, since every
  // picture leaves one pending or none. With nothing pending the picture's
  // two fields form a frame of their own. Either way the picture's second
  // field is what a partial record holds next, so the pending field keeps
  // its kind. Arithmetic rather than a comparison: which field is pending
  // changes with the flags, and a branch on it would be mispredicted.
  static_assert(kTop == 1 && kBottom == 2);
  const std::uint64_t both = FrameTable::pack(k, k);
  const std::uint64_t earlier = FrameTable::pack(pending & 1u, pending >> 1);
  table_->set(completed_frames_, both - earlier);
  ++completed_frames_;
  // A third field that completes the new partial record makes a frame of
  // this picture alone. It is written to the scratch slot in any case and
  // counted only when complete, which keeps the step free of branches.
  table_->set(completed_frames_, both);
  completed_frames_ += third >> 2;
  pending_ = static_cast<std::uint32_t>(third & 3);
}

inline void PairFields::start() {
  table_->clear();
  completed_frames_ = 0;
  pending_ = kNone;
  first_picture_tff_ = false;
}

// Each complete frame takes the moved field from the frame after it; the
// last complete frame keeps its own, and a pending field plays no part.
// Frames that have left the window are final, so the shift starts at the
// first retained frame.
inline void PairFields::shift_fields() {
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

inline std::uint64_t PairFields::finish(std::uint32_t picture_count) {
  if (end_shift_ == EndShift::kShiftFields) shift_fields();
  completed_frames_ = trim_tail(*table_, completed_frames_, picture_count);
  return completed_frames_;
}

}  // namespace parseqvm

#endif
