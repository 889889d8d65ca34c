// What the library makes of one file, with a reason when it rejects it.
#ifndef QVMINFO_INSPECTION_H
#define QVMINFO_INSPECTION_H

#include <cstdint>
#include <string>
#include <vector>

#include "parse_qvm.h"

namespace qvminfo {

struct Mark {
  std::int32_t id_first;
  std::int32_t id_second;
  std::uint32_t start_frame;
};

struct Inspection {
  std::string file;
  // Empty when the library accepted the file; otherwise why it did not.
  std::string error;
  std::uint32_t frame_count = 0;
  std::int32_t frame_rate = 0;
  std::int32_t field_operation = 0;
  std::vector<Mark> marks;
};

// The name of the procedure that a Field_Operation value selects.
std::string field_operation_name(std::int32_t field_operation);

// Calls ParseQVM on `file` with an array large enough for all its marks
// (growing it and calling again when they do not fit) and, when the call
// fails, reads the file's header with the library's own reader to say why.
Inspection inspect(ParseQVMFunction parse, const std::string& file);

}  // namespace qvminfo

#endif
