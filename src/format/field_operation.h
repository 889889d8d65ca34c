// The value of Field_Operation, by the frame-accounting procedure it
// selects: 1 counts pictures, 2 pairs and then shifts fields, every other
// value pairs fields.
#ifndef PARSEQVM_FORMAT_FIELD_OPERATION_H
#define PARSEQVM_FORMAT_FIELD_OPERATION_H

#include <cstdint>

namespace parseqvm {

enum class FieldOperation { kPairFields, kCountPictures, kShiftFields };

constexpr FieldOperation field_operation_from(std::int32_t value) {
  switch (value) {
    case 1:
      return FieldOperation::kCountPictures;
    case 2:
      return FieldOperation::kShiftFields;
    default:
      return FieldOperation::kPairFields;
  }
}

}  // namespace parseqvm

#endif
