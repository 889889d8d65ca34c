#include "report.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace qvminfo {
namespace {

std::string padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text
                              : std::string(width - text.size(), ' ') + text;
}

}  // namespace

std::string text_report(const Inspection& inspection) {
  std::string report = inspection.file + "\n";
  report +=
      "  frames            " + std::to_string(inspection.frame_count) + "\n";
  report +=
      "  frame rate        " + std::to_string(inspection.frame_rate) + "\n";
  report += "  field operation   " +
            field_operation_name(inspection.field_operation) + " (" +
            std::to_string(inspection.field_operation) + ")\n";
  report +=
      "  segment marks     " + std::to_string(inspection.marks.size()) + "\n";
  if (inspection.marks.empty()) return report;
  report += "      #    id_first   id_second  start_frame\n";
  for (std::size_t n = 0; n < inspection.marks.size(); ++n) {
    const Mark& mark = inspection.marks[n];
    report += padded(std::to_string(n), 7) +
              padded(std::to_string(mark.id_first), 12) +
              padded(std::to_string(mark.id_second), 12) +
              padded(std::to_string(mark.start_frame), 13) + "\n";
  }
  return report;
}

std::string text_error(const Inspection& inspection) {
  return inspection.file + ": " + inspection.error;
}

std::string json_report(const Inspection& inspection) {
  nlohmann::ordered_json report;
  report["file"] = inspection.file;
  if (!inspection.error.empty()) {
    report["error"] = inspection.error;
  } else {
    report["frame_count"] = inspection.frame_count;
    report["frame_rate"] = inspection.frame_rate;
    report["field_operation"] =
        field_operation_name(inspection.field_operation);
    report["field_operation_value"] = inspection.field_operation;
    nlohmann::ordered_json marks = nlohmann::ordered_json::array();
    for (const Mark& mark : inspection.marks) {
      marks.push_back({{"id_first", mark.id_first},
                       {"id_second", mark.id_second},
                       {"start_frame", mark.start_frame}});
    }
    report["marks"] = std::move(marks);
  }
  return report.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace qvminfo
