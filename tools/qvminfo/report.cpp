#include "report.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "input_file.h"

namespace qvminfo {
namespace {

std::string padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text
                              : std::string(width - text.size(), ' ') + text;
}

std::string shown_name(const std::string& file) {
  return file == InputFile::kStandardInput ? "standard input" : file;
}

// A token as C would write it: printable ASCII as it is, other bytes as
// \xHH.
std::string quoted_token(const std::string& token) {
  std::string text = "\"";
  for (const char c : token) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    }
  }
  return text + "\"";
}

std::string end_description(const ListEnd& end) {
  std::string text;
  switch (end.reason) {
    case ListEnd::Reason::kEndValue:
      text = "ended by the end value " + std::to_string(end.value);
      break;
    case ListEnd::Reason::kNotANumber:
      text = "ended by " + quoted_token(end.token) + ", which is not a number,";
      break;
    case ListEnd::Reason::kEndOfInput:
      text = "ended by the end of the input";
      break;
    case ListEnd::Reason::kEndOfFileByte:
      text = "ended by a byte 0x1A";
      break;
  }
  if (end.line && end.column) {
    text += " at line " + std::to_string(*end.line) + ", column " +
            std::to_string(*end.column);
  } else {
    text += " at byte " + std::to_string(end.offset);
  }
  return text;
}

const char* reason_code(ListEnd::Reason reason) {
  switch (reason) {
    case ListEnd::Reason::kEndValue:
      return "end_value";
    case ListEnd::Reason::kNotANumber:
      return "not_a_number";
    case ListEnd::Reason::kEndOfInput:
      return "end_of_input";
    case ListEnd::Reason::kEndOfFileByte:
      break;
  }
  return "end_of_file_byte";
}

}  // namespace

std::string text_report(const Inspection& inspection) {
  std::string report = shown_name(inspection.file) + "\n";
  report +=
      "  frames            " + std::to_string(inspection.frame_count) + "\n";
  report += "  frame rate        " + std::to_string(inspection.frame_rate) +
            (inspection.read_here && !inspection.frame_rate_read
                 ? " (Frame_Rate not read)"
                 : "") +
            "\n";
  if (inspection.read_here) {
    report +=
        "  field operation   " +
        field_operation_name(inspection.field_operation) + " (" +
        std::to_string(inspection.field_operation) +
        (inspection.field_operation_read ? "" : ", Field_Operation not read") +
        ")\n";
    report +=
        "  pictures          " + std::to_string(inspection.pictures) + "\n";
    if (inspection.list_end) {
      report +=
          "  entry list        " + end_description(*inspection.list_end) + "\n";
    }
  }
  report +=
      "  segment marks     " + std::to_string(inspection.marks.size()) + "\n";
  if (!inspection.marks.empty()) {
    report += "      #    id_first   id_second  start_frame\n";
    for (std::size_t n = 0; n < inspection.marks.size(); ++n) {
      const Mark& mark = inspection.marks[n];
      report += padded(std::to_string(n), 7) +
                padded(std::to_string(mark.id_first), 12) +
                padded(std::to_string(mark.id_second), 12) +
                padded(std::to_string(mark.start_frame), 13) + "\n";
    }
  }
  if (inspection.read_here) {
    report += "  warnings          " +
              std::to_string(inspection.warnings.size()) + "\n";
    for (const Warning& warning : inspection.warnings) {
      report += "    " + warning.code + ": " + warning.message + "\n";
    }
  }
  return report;
}

std::string text_error(const Inspection& inspection) {
  return shown_name(inspection.file) + ": " + inspection.error;
}

std::string text_warnings(const Inspection& inspection) {
  std::string text;
  for (const Warning& warning : inspection.warnings) {
    text +=
        shown_name(inspection.file) + ": warning: " + warning.message + "\n";
  }
  return text;
}

std::string json_report(const Inspection& inspection) {
  nlohmann::ordered_json report;
  report["file"] = inspection.file;
  if (!inspection.accepted()) {
    report["error"] = inspection.error;
    report["code"] = inspection.error_code;
  } else {
    report["frame_count"] = inspection.frame_count;
    report["frame_rate"] = inspection.frame_rate;
    if (inspection.read_here) {
      report["field_operation"] =
          field_operation_name(inspection.field_operation);
      report["field_operation_value"] = inspection.field_operation;
    }
    nlohmann::ordered_json marks = nlohmann::ordered_json::array();
    for (const Mark& mark : inspection.marks) {
      marks.push_back({{"id_first", mark.id_first},
                       {"id_second", mark.id_second},
                       {"start_frame", mark.start_frame}});
    }
    report["marks"] = std::move(marks);
    if (inspection.read_here) {
      report["pictures"] = inspection.pictures;
      if (inspection.list_end) {
        const ListEnd& end = *inspection.list_end;
        nlohmann::ordered_json list_end;
        list_end["reason"] = reason_code(end.reason);
        list_end["offset"] = end.offset;
        if (end.line) list_end["line"] = *end.line;
        if (end.column) list_end["column"] = *end.column;
        if (end.reason == ListEnd::Reason::kEndValue) {
          list_end["value"] = end.value;
        }
        if (end.reason == ListEnd::Reason::kNotANumber) {
          list_end["token"] = end.token;
        }
        report["list_end"] = std::move(list_end);
      }
      nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
      for (const Warning& warning : inspection.warnings) {
        nlohmann::ordered_json entry;
        entry["code"] = warning.code;
        entry["message"] = warning.message;
        if (warning.line) entry["line"] = *warning.line;
        warnings.push_back(std::move(entry));
      }
      report["warnings"] = std::move(warnings);
    }
  }
  return report.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace qvminfo
