// What the library makes of one file, with a reason when it rejects it,
// how its entry list ended, and what in it looks damaged. The marks are not
// kept: each goes to the report as the reading meets it, so that a file of
// any length is inspected in the same memory.
#ifndef QVMINFO_INSPECTION_H
#define QVMINFO_INSPECTION_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cadence.h"
#include "mark.h"
#include "parse_qvm.h"

namespace qvminfo {

struct ListEnd {
  enum class Reason { kEndValue, kNotANumber, kEndOfInput, kEndOfFileByte };
  Reason reason = Reason::kEndOfInput;
  std::uint64_t offset = 0;
  // No position when the bytes around the offset were no longer kept.
  std::optional<std::uint64_t> line;
  std::optional<std::uint64_t> column;
  std::int32_t value = 0;  // kEndValue
  std::string token;       // kNotANumber: its first bytes
};

struct Warning {
  std::string code;
  std::string message;
  std::optional<std::uint64_t> line;
};

struct Inspection {
  // The name as given; "-" for standard input.
  std::string file;
  // Both empty when the file was accepted; otherwise a short code for
  // scripts and the reason for people.
  std::string error_code;
  std::string error;
  std::uint32_t frame_count = 0;
  std::int32_t frame_rate = 0;
  std::int32_t field_operation = 0;
  bool field_operation_read = false;
  bool frame_rate_read = false;
  // Whether the header was accepted (and so told to the report), and the
  // number of marks handed to the report.
  bool header_read = false;
  std::uint64_t mark_count = 0;
  // What only the tool's own reading tells; absent for a report that comes
  // from a library loaded with --library, which only gives numbers.
  bool read_here = true;
  std::uint32_t pictures = 0;
  std::optional<ListEnd> list_end;
  std::vector<Warning> warnings;
  // Warnings past the ones kept in `warnings`, which are the first
  // kMostWarnings.
  std::uint64_t warnings_left_out = 0;
  // The cadence of the pictures, when the tool's own reading gave it; or
  // why it is not shown.
  std::optional<CadenceSummary> cadence;
  std::string cadence_missing;

  bool accepted() const { return error_code.empty(); }
};

// The most warnings an inspection keeps; a damaged file can have one for
// each of its group headers.
inline constexpr std::size_t kMostWarnings = 1000;

// Where an inspection goes as the reading goes: the header's fields once it
// is accepted, each mark as the walk meets it, and the rest at the end.
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  // The file, frame rate and field operation are set.
  virtual void header(const Inspection& inspection) = 0;
  virtual void mark(const Mark& mark) = 0;
  // The whole inspection, accepted or rejected (perhaps before its header).
  virtual void end(const Inspection& inspection) = 0;
};

// The name of the procedure that a Field_Operation value selects.
std::string field_operation_name(std::int32_t field_operation);

// Reads `file` ("-" for standard input) once, with the same reading as
// ParseQVM, telling `report` as it goes.
Inspection inspect(const std::string& file, ReportSink& report);

// What the ParseQVM of another build gives for `file`, as a host sees it:
// called with an array large enough for all the marks (grown and called
// again when they do not fit). Only the numbers; a rejection has no reason.
// The marks reach `report` once the call has returned.
Inspection inspect_with(ParseQVMFunction parse, const std::string& file,
                        ReportSink& report);

}  // namespace qvminfo

#endif
