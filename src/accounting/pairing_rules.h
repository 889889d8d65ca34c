// The rules of field pairing: each picture is split into its two fields, or
// three when repeat_first_field is set, and the fields are paired into
// frames in the order in which they come. Under ShiftFields one field of
// every frame is then moved one frame earlier when the list ends.
#ifndef PARSEQVM_ACCOUNTING_PAIRING_RULES_H
#define PARSEQVM_ACCOUNTING_PAIRING_RULES_H

#include <cstdint>

#include "accounting/frame_record.h"
#include "accounting/frame_table.h"
#include "accounting/picture_step.h"
#include "format/picture_flag.h"

namespace parseqvm {

namespace pairing {

// The field that waits in the partial record for its partner. The partial
// record always holds a field of the previous picture: stage 1 refills it
// with the picture's second field, and stage 2 with its third.
enum class PendingField : std::uint8_t { kNone, kTop, kBottom };

// The field order of the call's first picture, which decides the field that
// the end-of-list shift moves.
enum class FirstOrder : std::uint8_t { kNoPictureYet, kBottomFirst, kTopFirst };

struct State {
  FirstOrder first_order = FirstOrder::kNoPictureYet;
  PendingField pending = PendingField::kNone;
};

using Step = PictureStep<State>;

constexpr FirstOrder order_of(std::uint32_t picture_class) {
  return PictureClass::top_first(picture_class) ? FirstOrder::kTopFirst
                                                : FirstOrder::kBottomFirst;
}

// Stage 1, the picture's first two fields, whatever its field order. The
// first field completes a frame: with the pending field, picture k - 1's,
// when one is pending, else with the picture's own second field. With a
// field pending, the second field then waits in a new partial record in its
// place, so the kind of field pending stays the same.
constexpr FrameRecord first_two_fields(PendingField pending, std::uint32_t k) {
  switch (pending) {
    case PendingField::kTop:
      return {k - 1, k};
    case PendingField::kBottom:
      return {k, k - 1};
    case PendingField::kNone:
      break;
  }
  return {k, k};
}

// A third field is a top field when the picture is top field first.
constexpr PendingField third_field(std::uint32_t picture_class) {
  return PictureClass::top_first(picture_class) ? PendingField::kTop
                                                : PendingField::kBottom;
}

// The pairing step of picture k.
constexpr Step pair_picture(State state, std::uint32_t k,
                            std::uint32_t picture_class) {
  Step step{state};
  if (state.first_order == FirstOrder::kNoPictureYet) {
    step.state.first_order = order_of(picture_class);
  }
  step.complete(first_two_fields(state.pending, k));
  // Stage 2, the third field.
  if (!PictureClass::repeats_first_field(picture_class)) return step;
  const PendingField third = third_field(picture_class);
  if (state.pending == PendingField::kNone) {
    step.state.pending = third;  // it starts a partial record
  } else if (state.pending != third) {
    step.complete({k, k});  // it completes the partial record
    step.state.pending = PendingField::kNone;
  }
  // Else the partial record holds picture k in that field already, and the
  // third field is dropped.
  return step;
}

// The shift at the end of the list: each complete frame takes the moved
// field (the top field when the call's first picture is top field first)
// from the frame after it; the last complete frame keeps its own, and a
// pending field plays no part. Frames that have left the window are final,
// so the shift starts at the first retained frame.
constexpr void shift_fields(FrameTable& table, std::uint64_t frames,
                            FirstOrder first_order) {
  if (frames < 2) return;
  for (std::uint64_t i = FrameTable::first_retained(frames); i + 1 < frames;
       ++i) {
    FrameRecord& frame = table.at(i);
    const FrameRecord& next = table.at(i + 1);
    if (first_order == FirstOrder::kTopFirst) {
      frame.top_picture = next.top_picture;
    } else {
      frame.bottom_picture = next.bottom_picture;
    }
  }
}

// The pairing rules as the run tables step them (see RunProcedure). A state
// is numbered by its first order times 3 plus its pending field.
struct Rules {
  using State = pairing::State;
  static constexpr std::uint32_t kStates = 9;
  static constexpr std::uint32_t kClassBits =
      PictureClass::kRepeatFirstField | PictureClass::kTopFieldFirst;

  static constexpr std::uint32_t number_of(State state) {
    return static_cast<std::uint32_t>(state.first_order) * 3 +
           static_cast<std::uint32_t>(state.pending);
  }
  static constexpr State numbered(std::uint32_t number) {
    return {static_cast<FirstOrder>(number / 3),
            static_cast<PendingField>(number % 3)};
  }
  static constexpr Step step(State state, std::uint32_t k,
                             std::uint32_t picture_class) {
    return pair_picture(state, k, picture_class);
  }
};

}  // namespace pairing

}  // namespace parseqvm

#endif
