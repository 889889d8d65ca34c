// Picture counting with balance correction, the procedure of field
// operation 1. Its rules are in counting_rules.h.
#ifndef PARSEQVM_ACCOUNTING_COUNT_PICTURES_H
#define PARSEQVM_ACCOUNTING_COUNT_PICTURES_H

#include <cstdint>

#include "accounting/counting_rules.h"
#include "accounting/frame_accounting.h"
#include "accounting/frame_table.h"
#include "accounting/run_procedure.h"

namespace parseqvm {

// frames_so_far() counts the frames appended so far, before any trim.
class CountPictures : public RunProcedure<counting::Rules> {
 public:
  // Builds its last frames in `table` when the list ends.
  explicit CountPictures(FrameTable& table) : RunProcedure(table) {}

  // The tail trim; returns frame_count.
  std::uint64_t finish(std::uint32_t picture_count) {
    replay_last_pictures(picture_count);
    return trim_tail(table(), frames_so_far(), picture_count);
  }
};
static_assert(FrameAccounting<CountPictures>);

}  // namespace parseqvm

#endif
