/*
 * Turns an inspection into output: TextReport lays it out as an aligned table, JsonReport as one
 * JSON object, and the functions at the end give one-line messages. Both reports take header(),
 * then mark() per mark, then end(), and pass their text to an Output, which gathers it before
 * calling write_out. The helpers in the unnamed namespace build strings or JSON values and write
 * nothing themselves. The outer JSON object is put together by hand so that marks can be written
 * as they come, so its commas and brackets depend on begun_ and marks_begun_ matching what was
 * already added.
 */
#include "report.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "format/picture_flag.h"
#include "input_file.h"
#include "platform.h"

namespace qvminfo {

// Serves the text output and the messages. The JSON report writes inspection.file as it stands, so
// there standard input keeps the name InputFile::kStandardInput.
std::string shown_name(const std::string& file) {
  return file == InputFile::kStandardInput ? "standard input" : file;
}

namespace {

// The flag classes in the order the report gives them, each by its two
// bits as PictureClass packs them.
struct FlagClass {
  // Also the index into CadenceSummary::classes, so the table can be reordered without the counts
  // going to the wrong names.
  std::uint32_t bits;
  const char* code;
  const char* name;
};
// Bottom first has no bit of its own: it is the absence of kTopFieldFirst, which is why plain
// bottom first is 0.
constexpr FlagClass kFlagClasses[] = {
    {parseqvm::PictureClass::kTopFieldFirst, "top_first", "top first"},
    {parseqvm::PictureClass::kTopFieldFirst |
         parseqvm::PictureClass::kRepeatFirstField,
     "top_first_repeated", "top first repeated"},
    {0, "bottom_first", "bottom first"},
    {parseqvm::PictureClass::kRepeatFirstField, "bottom_first_repeated",
     "bottom first repeated"},
};

// A token as C would write it: printable ASCII as it is, other bytes as
// \xHH.
std::string quoted_token(const std::string& token) {
  // The quote and the backslash get a backslash in front, so that the end of the token and the
  // \xHH forms stay unambiguous.
  std::string text = "\"";
  for (const char c : token) {
    // Where char is signed, a byte such as 0xE9 would otherwise be negative and print as
    // \xFFFFFFE9.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      // Exactly enough for four characters, such as \x1A, and the terminating null.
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
  // Line and column are used only as a pair; if either is unknown, the byte offset, which needs no
  // such check, takes their place.
  if (end.line && end.column) {
    text += " at line " + std::to_string(*end.line) + ", column " +
            std::to_string(*end.column);
  } else {
    text += " at byte " + std::to_string(end.offset);
  }
  return text;
}

// These strings are values in the JSON output, so changing one changes what scripts have to match.
// The last reason leaves the switch to reach the final return, so that every path returns a
// string.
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

// Counts the warnings that were not kept as well: 100 listed and 20 left out give "120".
std::string warning_count(const Inspection& inspection) {
  return std::to_string(inspection.warnings.size() +
                        inspection.warnings_left_out);
}

// A JSON value, escaped as the report promises.
std::string json_text(const nlohmann::ordered_json& value) {
  // An indent of -1 keeps the value on one line, and true asks for ASCII only. The replace handler
  // matters for file names and tokens with broken UTF-8: the default handler would throw on them.
  return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// Keys that do not apply are omitted rather than set to null: the position when it is unknown, the
// value and the token unless they are what ended the list.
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
  // Made an array explicitly, since a default value would be written as null, not [], when there
  // are no warnings.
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

// One decimal, so 1 of 3 gives "33.3%". A whole of zero gives "0.0%" instead of a division by
// zero.
std::string percent(std::uint64_t part, std::uint64_t whole) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%",
                whole == 0 ? 0.0
                           : 100.0 * static_cast<double>(part) /
                                 static_cast<double>(whole));
  return text;
}

// Empty when nothing was left out, so callers append the result without a test of their own.
std::string left_out_line(std::uint64_t left_out) {
  return left_out == 0
             ? ""
             : "          (" + std::to_string(left_out) + " more not listed)\n";
}

std::string mark_text(const CadenceBreak& at) {
  return at.mark ? "segment mark " + std::to_string(*at.mark)
                 : "before the first mark";
}

// Has three outcomes: the full section, a single line with the reason why there is no cadence, or
// nothing when no reason is given either.
std::string cadence_text(const Inspection& inspection) {
  if (!inspection.cadence) {
    return inspection.cadence_missing.empty()
               ? ""
               : "  cadence           " + inspection.cadence_missing + "\n";
  }
  const CadenceSummary& cadence = *inspection.cadence;
  std::string text = "  cadence           ";
  bool first = true;
  // Kinds without pictures are skipped, so the comma cannot depend on k. The flag `first` places
  // it, and if still set after the loop it shows that no kind was printed.
  for (std::size_t k = 0; k < kCadenceKinds; ++k) {
    if (cadence.kind_pictures[k] == 0) continue;
    text += (first ? "" : ", ") +
            std::string(cadence_kind_name(static_cast<CadenceKind>(k))) + " " +
            percent(cadence.kind_pictures[k], cadence.pictures);
    first = false;
  }
  if (first) text += "no pictures";
  text += "; cadence breaks " + std::to_string(cadence.break_count) + "\n";
  text += "    flag classes    ";
  for (const FlagClass& flag_class : kFlagClasses) {
    // Comparing addresses finds the first entry. This works because the loop variable is a
    // reference into the table; a copy would never compare equal.
    text += std::string(&flag_class == kFlagClasses ? "" : ", ") +
            flag_class.name + " " +
            std::to_string(cadence.classes[flag_class.bits]);
  }
  text += "\n";
  text +=
      "    stretches       " +
      std::to_string(cadence.stretches.size() + cadence.stretches_left_out) +
      "\n";
  if (!cadence.stretches.empty()) {
    text +=
        "      first picture    pictures  kind                   "
        "first frame      frames\n";
  }
  for (const Stretch& stretch : cadence.stretches) {
    // The field widths match the heading above and are minimums: a longer number pushes the row to
    // the right instead of being cut. Four 20-digit numbers with a 21-character name take 104
    // characters.
    char line[160];
    std::snprintf(
        line, sizeof line,
        "%19" PRIu64 "%12" PRIu64 "  %-21s%13" PRIu64 "%12" PRIu64 "\n",
        stretch.first_picture, stretch.pictures,
        cadence_kind_name(stretch.kind), stretch.first_frame, stretch.frames);
    text += line;
  }
  text += left_out_line(cadence.stretches_left_out);
  text += "    cadence breaks  " + std::to_string(cadence.break_count) + "\n";
  for (const CadenceBreak& at : cadence.breaks) {
    text += "          picture " + std::to_string(at.picture) + " (" +
            mark_text(at) + ")\n";
  }
  // Breaks have a total and a list but no separate left-out counter as stretches and marks have.
  // The subtraction is unsigned, so break_count must not be less than the number listed.
  text += left_out_line(cadence.break_count - cadence.breaks.size());
  text += "    by mark         " +
          std::to_string(cadence.marks.size() + cadence.marks_left_out) + "\n";
  // The number shown is the mark's position in the list, counted from 0 like the rows of the mark
  // table.
  for (std::size_t n = 0; n < cadence.marks.size(); ++n) {
    const MarkCadence& mark = cadence.marks[n];
    // dominant_kind() is asked only about counts that hold pictures; a mark without any is
    // reported as such instead of being given a kind.
    const bool empty = !has_pictures(mark.pictures);
    text += "          segment mark " + std::to_string(n) + " (" +
            std::to_string(mark.mark.id_first) + ", " +
            std::to_string(mark.mark.id_second) + "): " +
            (empty ? "no pictures"
                   : cadence_kind_name(dominant_kind(mark.pictures))) +
            "\n";
  }
  text += left_out_line(cadence.marks_left_out);
  return text;
}

// Kinds with a count of zero are kept, so the object has the same keys for every mark.
nlohmann::ordered_json kind_counts_json(const KindCounts& counts) {
  nlohmann::ordered_json result;
  for (std::size_t k = 0; k < kCadenceKinds; ++k) {
    result[cadence_kind_code(static_cast<CadenceKind>(k))] = counts[k];
  }
  return result;
}

nlohmann::ordered_json cadence_json(const Inspection& inspection) {
  nlohmann::ordered_json result;
  if (!inspection.cadence) {
    // Without a cadence this is the only key, so a script can test for it before reading the
    // others.
    result["missing"] = inspection.cadence_missing;
    return result;
  }
  const CadenceSummary& cadence = *inspection.cadence;
  for (const FlagClass& flag_class : kFlagClasses) {
    // The first access turns the null under "classes" into an object. Keys keep the order in which
    // they are added, here and in the whole result.
    result["classes"][flag_class.code] = cadence.classes[flag_class.bits];
  }
  nlohmann::ordered_json kinds;
  for (std::size_t k = 0; k < kCadenceKinds; ++k) {
    // A fraction from 0 to 1, not a percentage: 3 of 4 pictures give 0.75. Without the test for
    // zero, an empty list would give NaN, which the library writes as null.
    const double share = cadence.pictures == 0
                             ? 0.0
                             : static_cast<double>(cadence.kind_pictures[k]) /
                                   static_cast<double>(cadence.pictures);
    kinds[cadence_kind_code(static_cast<CadenceKind>(k))] = {
        {"pictures", cadence.kind_pictures[k]}, {"share", share}};
  }
  result["kinds"] = std::move(kinds);
  result["limit"] = CadenceSummary::kMostListed;
  nlohmann::ordered_json stretches = nlohmann::ordered_json::array();
  for (const Stretch& stretch : cadence.stretches) {
    stretches.push_back({{"first_picture", stretch.first_picture},
                         {"pictures", stretch.pictures},
                         {"kind", cadence_kind_code(stretch.kind)},
                         {"first_frame", stretch.first_frame},
                         {"frames", stretch.frames}});
  }
  result["stretches"] = std::move(stretches);
  result["stretch_count"] =
      cadence.stretches.size() + cadence.stretches_left_out;
  result["stretches_left_out"] = cadence.stretches_left_out;
  nlohmann::ordered_json breaks = nlohmann::ordered_json::array();
  for (const CadenceBreak& at : cadence.breaks) {
    nlohmann::ordered_json entry;
    entry["picture"] = at.picture;
    // The key is present even for a break before the first mark, where it is null.
    entry["mark"] = at.mark ? nlohmann::ordered_json(*at.mark)
                            : nlohmann::ordered_json(nullptr);
    breaks.push_back(std::move(entry));
  }
  result["breaks"] = std::move(breaks);
  result["break_count"] = cadence.break_count;
  result["breaks_left_out"] = cadence.break_count - cadence.breaks.size();
  nlohmann::ordered_json marks = nlohmann::ordered_json::array();
  for (const MarkCadence& mark : cadence.marks) {
    const bool empty = !has_pictures(mark.pictures);
    nlohmann::ordered_json entry;
    entry["id_first"] = mark.mark.id_first;
    entry["id_second"] = mark.mark.id_second;
    entry["kind"] = empty ? nlohmann::ordered_json(nullptr)
                          : nlohmann::ordered_json(cadence_kind_code(
                                dominant_kind(mark.pictures)));
    entry["pictures"] = kind_counts_json(mark.pictures);
    marks.push_back(std::move(entry));
  }
  result["marks"] = std::move(marks);
  result["marks_left_out"] = cadence.marks_left_out;
  return result;
}

}  // namespace

void Output::add(const std::string& text) { add(text.data(), text.size()); }

// The text is copied, so callers may pass a buffer on their stack. The size is tested after
// appending, so a piece can exceed the limit: 65,530 bytes pending and 40 more are written
// together as 65,570.
void Output::add(const char* text, std::size_t length) {
  pending_.append(text, length);
  if (pending_.size() >= kPieceBytes) flush();
}

// Does nothing when nothing is pending, so the destructor's call after end() has flushed writes no
// empty piece.
void Output::flush() {
  if (pending_.empty()) return;
  write_out(pending_);
  pending_.clear();
}

void TextReport::header(const Inspection& inspection) {
  std::string report =
      (after_another_ ? "\n" : "") + shown_name(inspection.file) + "\n";
  // The remarks about values not read are made only when read_here is set; otherwise the number
  // stands alone.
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
  // The heading waits for the first mark, so a file without marks shows no empty table. marks_ is
  // both this test and the row number, which therefore starts at 0.
  if (marks_ == 0) out_.add("      #    id_first   id_second  start_frame\n");
  // The longest row is 58 characters, with a 20-digit row number. This has to hold after any
  // change of format: snprintf returns the length it wanted, and add() would read past the buffer
  // if that were larger.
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
    // Puts the report out now rather than when the object is destroyed.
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
    report += cadence_text(inspection);
    report += "  warnings          " + warning_count(inspection) + "\n";
    for (const Warning& warning : inspection.warnings) {
      report += "    " + warning.code + ": " + warning.message + "\n";
    }
    if (inspection.warnings_left_out > 0) {
      report += "    (" + std::to_string(inspection.warnings_left_out) +
                " more not shown)\n";
    }
    // The file has passed accepted() by this point, so the status rests on its warnings alone; the
    // number includes those not listed.
    if (strict_ && !inspection.warnings.empty()) {
      report += "  status            rejected (--strict): " +
                warning_count(inspection) + " warnings\n";
    }
  }
  out_.add(report);
  out_.flush();
}

// Opens the object once. end() calls it too, so a rejected file whose header was never reported
// still gets a whole object. No comma is written here: what follows brings its own.
void JsonReport::begin(const Inspection& inspection) {
  if (begun_) return;
  begun_ = true;
  out_.add("{\"file\":" + json_text(inspection.file));
}

void JsonReport::header(const Inspection& inspection) { begin(inspection); }

// Needs header() to have run, since it does not open the object itself. The first mark opens the
// array with ,"marks":[ and later ones start with a comma. The longest entry is 83 characters,
// within the buffer.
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
  // Closes the array before any other key, for accepted and rejected files alike.
  if (marks_begun_) report += "]";
  if (!inspection.accepted()) {
    report += ",\"error\":" + json_text(inspection.error) +
              ",\"code\":" + json_text(inspection.error_code) + "}\n";
    out_.add(report);
    out_.flush();
    return;
  }
  // An accepted file always has "marks", empty if need be; a rejected one has it only if a mark
  // was written.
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
    // Present only when warnings were dropped, unlike the left-out counts inside "cadence", which
    // are written even when zero.
    if (inspection.warnings_left_out > 0) {
      report += ",\"warnings_left_out\":" +
                std::to_string(inspection.warnings_left_out);
    }
    report += ",\"cadence\":" + json_text(cadence_json(inspection));
  }
  out_.add(report + "}\n");
  out_.flush();
}

// Carries no line end, and neither does text_strict_rejection(); text_warnings() ends its lines
// itself.
std::string text_error(const Inspection& inspection) {
  return shown_name(inspection.file) + ": " + inspection.error;
}

// Covers the listed warnings only, and is empty when there are none.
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
