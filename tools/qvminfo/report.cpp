#include "report.h"

#include <cinttypes>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "input_file.h"
#include "platform.h"

namespace qvminfo {
namespace {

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

std::string warning_count(const Inspection& inspection) {
  return std::to_string(inspection.warnings.size() +
                        inspection.warnings_left_out);
}

// A JSON value, escaped as the report promises.
std::string json_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

nlohmann::ordered_json list_end_json(const ListEnd& end) {
  nlohmann::ordered_json list_end;
  list_end["reason"] = reason_code(end.reason);
  list_end["offset"] = end.offset;
  if (end.line) list_end["line"] = *end.line;
  if (end.column) list_end["column"] = *end.column;
  if (end.reason == ListEnd::Reason::kEndValue) list_end["value"] = end.value;
  if (end.reason == ListEnd::Reason::kNotANumber) list_end["token"] = end.token;
  return list_end;
}

nlohmann::ordered_json warnings_json(const Inspection& inspection) {
  nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
  for (const Warning& warning : inspection.warnings) {
    nlohmann::ordered_json entry;
    entry["code"] = warning.code;
    entry["message"] = warning.message;
    if (warning.line) entry["line"] = *warning.line;
    warnings.push_back(std::move(entry));
  }
  return warnings;
}

}  // namespace

void Output::add(const std::string& text) { add(text.data(), text.size()); }

void Output::add(const char* text, std::size_t length) {
  pending_.append(text, length);
  if (pending_.size() >= kPieceBytes) flush();
}

void Output::flush() {
  if (pending_.empty()) return;
  write_out(pending_);
  pending_.clear();
}

void TextReport::header(const Inspection& inspection) {
  std::string report =
      (after_another_ ? "\n" : "") + shown_name(inspection.file) + "\n";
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
  }
  out_.add(report);
}

void TextReport::mark(const Mark& mark) {
  if (marks_ == 0) out_.add("      #    id_first   id_second  start_frame\n");
  char line[64];
  const int length =
      std::snprintf(line, sizeof line,
                    "%7" PRIu64 "%12" PRId32 "%12" PRId32 "%13" PRIu32 "\n",
                    marks_, mark.id_first, mark.id_second, mark.start_frame);
  out_.add(line, static_cast<std::size_t>(length));
  ++marks_;
}

void TextReport::end(const Inspection& inspection) {
  if (!inspection.header_read) return;
  std::string report =
      "  segment marks     " + std::to_string(inspection.mark_count) + "\n";
  if (!inspection.accepted()) {
    out_.add(report + "  status            rejected: " + inspection.error +
             "\n");
    out_.flush();
    return;
  }
  report +=
      "  frames            " + std::to_string(inspection.frame_count) + "\n";
  if (inspection.read_here) {
    report +=
        "  pictures          " + std::to_string(inspection.pictures) + "\n";
    if (inspection.list_end) {
      report +=
          "  entry list        " + end_description(*inspection.list_end) + "\n";
    }
    report += "  warnings          " + warning_count(inspection) + "\n";
    for (const Warning& warning : inspection.warnings) {
      report += "    " + warning.code + ": " + warning.message + "\n";
    }
    if (inspection.warnings_left_out > 0) {
      report += "    (" + std::to_string(inspection.warnings_left_out) +
                " more not shown)\n";
    }
    if (strict_ && !inspection.warnings.empty()) {
      report += "  status            rejected (--strict): " +
                warning_count(inspection) + " warnings\n";
    }
  }
  out_.add(report);
  out_.flush();
}

void JsonReport::begin(const Inspection& inspection) {
  if (begun_) return;
  begun_ = true;
  out_.add("{\"file\":" + json_text(inspection.file));
}

void JsonReport::header(const Inspection& inspection) { begin(inspection); }

void JsonReport::mark(const Mark& mark) {
  char entry[96];
  const int length =
      std::snprintf(entry, sizeof entry,
                    "%s{\"id_first\":%" PRId32 ",\"id_second\":%" PRId32
                    ",\"start_frame\":%" PRIu32 "}",
                    marks_begun_ ? "," : ",\"marks\":[", mark.id_first,
                    mark.id_second, mark.start_frame);
  marks_begun_ = true;
  out_.add(entry, static_cast<std::size_t>(length));
}

void JsonReport::end(const Inspection& inspection) {
  begin(inspection);
  std::string report;
  if (marks_begun_) report += "]";
  if (!inspection.accepted()) {
    report += ",\"error\":" + json_text(inspection.error) +
              ",\"code\":" + json_text(inspection.error_code) + "}\n";
    out_.add(report);
    out_.flush();
    return;
  }
  if (!marks_begun_) report += ",\"marks\":[]";
  report += ",\"frame_count\":" + std::to_string(inspection.frame_count);
  report += ",\"frame_rate\":" + std::to_string(inspection.frame_rate);
  if (inspection.read_here) {
    report += ",\"field_operation\":" +
              json_text(field_operation_name(inspection.field_operation)) +
              ",\"field_operation_value\":" +
              std::to_string(inspection.field_operation);
    report += ",\"pictures\":" + std::to_string(inspection.pictures);
    if (inspection.list_end) {
      report +=
          ",\"list_end\":" + json_text(list_end_json(*inspection.list_end));
    }
    report += ",\"warnings\":" + json_text(warnings_json(inspection));
    if (inspection.warnings_left_out > 0) {
      report += ",\"warnings_left_out\":" +
                std::to_string(inspection.warnings_left_out);
    }
  }
  out_.add(report + "}\n");
  out_.flush();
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

std::string text_strict_rejection(const Inspection& inspection) {
  return shown_name(inspection.file) +
         ": rejected (--strict): " + warning_count(inspection) + " warnings";
}

}  // namespace qvminfo
