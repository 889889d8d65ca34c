// The frame-accounting procedure that a field operation selects, built on a
// frame table and handed to the caller's code: the one place that knows
// which procedure goes with which operation.
#ifndef PARSEQVM_ACCOUNTING_PROCEDURE_CHOICE_H
#define PARSEQVM_ACCOUNTING_PROCEDURE_CHOICE_H

#include "accounting/count_pictures.h"
#include "accounting/frame_table.h"
#include "accounting/pair_fields.h"
#include "format/field_operation.h"

namespace parseqvm {

// Calls `use` with the procedure of `op` and returns what it returns.
// `use` is instantiated for each procedure, so that the procedure's steps
// are direct calls within it.
template <typename Use>
decltype(auto) with_procedure(FieldOperation op, FrameTable& table, Use&& use) {
  switch (op) {
    case FieldOperation::kCountPictures:
      return use(CountPictures(table));
    case FieldOperation::kShiftFields:
      return use(PairFields(table, PairFields::EndShift::kShiftFields));
    case FieldOperation::kPairFields:
      break;
  }
  return use(PairFields(table, PairFields::EndShift::kNone));
}

}  // namespace parseqvm

#endif
