// Field pairing, the procedure of every field operation other than 1; under
// field operation 2 (ShiftFields) it shifts fields when the list ends. Its
// rules are in pairing_rules.h.
#ifndef PARSEQVM_ACCOUNTING_PAIR_FIELDS_H
#define PARSEQVM_ACCOUNTING_PAIR_FIELDS_H

#include <cstdint>

#include "accounting/frame_accounting.h"
#include "accounting/frame_table.h"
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
