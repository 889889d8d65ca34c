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
#include "framemap/picture_flag.h"
#include "framemap/picture_run.h"
#include "accounting/run_stepper.h"
#include "accounting/run_table.h"

namespace parseqvm {

namespace pairing {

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

// The field that waits for its partner in the partial record. It decides
// how the next picture's first field completes a frame.
enum PendingField : std::uint32_t { kNone, kTop, kBottom };

// What a picture's third field does, by the field pending before the
// picture and the picture's class: the field pending after the picture in
// bits 0-1, and in bit 2 whether the third field completed a second frame.
// Entry i sits in bits 4i to 4i + 3, for i the pending field times 4 plus
// the class.
inline constexpr std::uint64_t kCompletes = 4;
inline constexpr std::uint64_t kThirdField =
    pack_nibbles({// Nothing pending: a third field starts a partial record.
                  kNone, kBottom, kNone, kTop,
                  // A top field pending: a third bottom field completes the
                  // partial record, a third top field is dropped.
                  kTop, kNone | kCompletes, kTop, kTop,
                  // A bottom field pending: the other way round.
                  kBottom, kBottom, kBottom, kNone | kCompletes});

// The field order of the call's first picture, which the end-of-list
// shift depends on; kNoPictureYet until there is one.
enum FirstOrder : std::uint32_t { kNoPictureYet, kBottomFirst, kTopFirst };

// The state of pairing: the first picture's order times 3 plus the
// pending field. Keeping the order in the state spares the per-picture
// step a test for the first picture.
constexpr std::uint32_t state_of(std::uint32_t order, std::uint32_t pending) {
  return order * 3 + pending;
}
inline constexpr std::uint32_t kStart = state_of(kNoPictureYet, kNone);
inline constexpr std::uint32_t kStates = 9;
constexpr std::uint32_t pending_of(std::uint32_t state) { return state % 3; }
constexpr std::uint32_t order_of(std::uint32_t state) { return state / 3; }

// One picture's step. Its first field completes a frame: with the pending
// field's partner when one is pending, else with its own second field. The
// picture's second field is then what a partial record holds next, so the
// kind of field pending stays the same; only the third field, if any,
// changes it (kThirdField).
constexpr StepResult step(std::uint32_t state, std::uint32_t picture_class) {
  std::uint32_t order = order_of(state);
  if (order == kNoPictureYet) {
    order = class_top_field_first(picture_class) ? kTopFirst : kBottomFirst;
  }
  const std::uint64_t third =
      (kThirdField >> (4 * (pending_of(state) * 4 + picture_class))) & 0xF;
  return {state_of(order, static_cast<std::uint32_t>(third & 3)),
          1 + static_cast<std::uint32_t>(third >> 2)};
}

using Runs = RunTable<kStates, 2>;  // keyed by the pictures' classes
inline constexpr Runs kRuns{step};

}  // namespace pairing

class PairFields {
 public:
  enum class EndShift { kNone, kShiftFields };

  // Builds its last frames in `table` when the list ends.
  PairFields(FrameTable& table, EndShift end_shift)
      : table_(&table), end_shift_(end_shift) {}

  void start();
  // Accounts for the next pictures, numbered on from the last.
  void add_run(PictureRun run) { runs_.add(run); }
  void add_picture(std::uint32_t flag_value) {
    add_run(PictureRun::single(flag_value));
  }
  // The complete frames so far; a field left pending is not counted.
  std::uint64_t frames_so_far() const { return runs_.frames(); }
  // The shift (ShiftFields only), then the tail trim; returns frame_count.
  std::uint64_t finish(std::uint32_t picture_count);

 private:
  void record_picture(std::uint32_t k, std::uint32_t picture_class,
                      std::uint32_t& state, std::uint64_t& frames);
  void shift_fields(std::uint64_t frames, bool first_picture_tff);

  FrameTable* table_;
  EndShift end_shift_;
  RunStepper<pairing::kRuns, pairing::kStart> runs_;
};

// The step of one picture with its frame records. The first field's frame
// holds the previous picture's pending field, if any, beside this
// picture's; a third field that completes the new partial record makes a
// frame of this picture alone. That second frame goes to the scratch slot
// in any case and counts only when complete, which keeps the step free of
// branches.
inline void PairFields::record_picture(std::uint32_t k,
                                       std::uint32_t picture_class,
                                       std::uint32_t& state,
                                       std::uint64_t& frames) {
  static_assert(pairing::kTop == 1 && pairing::kBottom == 2);
  const std::uint32_t pending = pairing::pending_of(state);
  const std::uint64_t both = FrameTable::pack(k, k);
  const std::uint64_t earlier = FrameTable::pack(pending & 1u, pending >> 1);
  table_->set(frames, both - earlier);
  table_->set(frames + 1, both);
  const StepResult after = pairing::step(state, picture_class);
  frames += after.frames;
  state = after.state;
}

inline void PairFields::start() {
  table_->clear();
  runs_.reset();
}

// Each complete frame takes the moved field from the frame after it; the
// last complete frame keeps its own, and a pending field plays no part.
// Frames that have left the window are final, so the shift starts at the
// first retained frame.
inline void PairFields::shift_fields(std::uint64_t frames,
                                     bool first_picture_tff) {
  const std::uint64_t n = frames;
  if (n < 2) return;
  for (std::uint64_t i = FrameTable::first_retained(n); i + 1 < n; ++i) {
    FrameRecord& frame = table_->at(i);
    const FrameRecord& next = table_->at(i + 1);
    if (first_picture_tff) {
      frame.top_picture = next.top_picture;
    } else {
      frame.bottom_picture = next.bottom_picture;
    }
  }
}

inline std::uint64_t PairFields::finish(std::uint32_t picture_count) {
  const bool first_picture_tff =
      pairing::order_of(runs_.state()) == pairing::kTopFirst;
  runs_.replay_last_pictures(
      picture_count, [this](std::uint32_t k, std::uint32_t picture_class,
                            std::uint32_t& state, std::uint64_t& frames) {
        record_picture(k, picture_class, state, frames);
      });
  if (end_shift_ == EndShift::kShiftFields) {
    shift_fields(runs_.frames(), first_picture_tff);
  }
  return trim_tail(*table_, runs_.frames(), picture_count);
}

}  // namespace parseqvm

#endif
