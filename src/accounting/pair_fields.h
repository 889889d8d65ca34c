// Field pairing, the procedure of every field operation other than 1; under
// field operation 2 (ShiftFields) it shifts fields when the list ends. Its
// rules are in pairing_rules.h.
#ifndef PARSEQVM_ACCOUNTING_PAIR_FIELDS_H
#define PARSEQVM_ACCOUNTING_PAIR_FIELDS_H

#include <cstdint>

#include "accounting/frame_accounting.h"
#include "accounting/frame_table.h"
#include "accounting/pairing_by_bits.h"
#include "accounting/pairing_rules.h"
#include "accounting/run_procedure.h"

namespace parseqvm {

// frames_so_far() counts the complete frames; a field left pending is not
// counted.
class PairFields : public RunProcedure<pairing::Rules> {
 public:
  enum class EndShift { kNone, kShiftFields };

  // Builds its last frames in `table` when the list ends.
  PairFields(FrameTable& table, EndShift end_shift)
      : RunProcedure(table), end_shift_(end_shift) {}

  // All but the block's last two pictures paired by their bits at once
  // (pairing_by_bits.h); the last two by the run table, which keeps them
  // for the end-of-list work.
  void add_block(const PictureBlock& block) {
    constexpr std::uint32_t kKept = 2;
    if (block.count <= kKept) {
      RunProcedure::add_block(block);
      return;
    }
    const std::uint32_t before = block.count - kKept;
    const auto repeats_in_last_two = static_cast<std::uint32_t>(
        (block.repeat_first_field >> before & 1u) +
        (block.repeat_first_field >> (before + 1) & 1u));
    pairing::State paired = state();
    if (paired.first_order == pairing::FirstOrder::kNoPictureYet) {
      paired.first_order =
          pairing::order_of(PictureClass::at(block.classes_from(0), 0));
    }
    const pairing::ThirdFields third = pairing::third_fields(
        paired.pending, block.repeat_tops, block.repeats - repeats_in_last_two);
    paired.pending = third.pending;
    skip_to(paired, before + third.frames);
    add_run({kKept, block.classes_from(before)});
  }

  // The shift (ShiftFields only), then the tail trim; returns frame_count.
  std::uint64_t finish(std::uint32_t picture_count) {
    replay_last_pictures(picture_count);
    if (end_shift_ == EndShift::kShiftFields) {
      pairing::shift_fields(table(), frames_so_far(), state().first_order);
    }
    return trim_tail(table(), frames_so_far(), picture_count);
  }

 private:
  EndShift end_shift_;
};
static_assert(FrameAccounting<PairFields>);

}  // namespace parseqvm

#endif
