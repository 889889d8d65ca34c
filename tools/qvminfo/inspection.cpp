/*
 * Turns one frame-map input into an Inspection: its marks, counts and warnings, or an error code
 * with a message. inspect() reads the input here: the reader pulls bytes from InputFile, puts its
 * results in CollectedResults and reports what it met to Observations, from which the warnings are
 * then worded. inspect_with() has a given ParseQVM function do the reading instead, and calls it
 * with larger and larger arrays until one is accepted or no larger one could help. That path
 * yields only the counts, the frame rate and the marks, with no warnings.
 */
#include "inspection.h"

#include <algorithm>
#include <limits>
#include <new>

#include "format/field_operation.h"
#include "framemap/header.h"
#include "framemap/read_observer.h"
#include "input_file.h"
#include "interface/allocator.h"
#include "interface/call_results.h"
#include "interface/read_frame_map.h"
#include "platform.h"

namespace qvminfo {
namespace {

// Held in 64 bits so that sums such as 2 + 3 * room can be compared with it before they are
// narrowed to 32.
constexpr std::int64_t kLargestArray = std::numeric_limits<std::int32_t>::max();
// The most marks that any caller's array can hold: mark n needs 5 + 3n
// elements.
constexpr std::size_t kMostMarks =
    static_cast<std::size_t>((kLargestArray - 5) / 3 + 1);

// The results of one reading, kept in lists that grow: every mark fits, as
// in a caller's array as large as an array can be.
class CollectedResults final : public parseqvm::CallResults {
 public:
  void write_frame_rate(std::int32_t frame_rate) override {
    frame_rate_ = frame_rate;
  }
  void write_frame_count(std::uint32_t frame_count) override {
    frame_count_ = frame_count;
  }
  // Returning false refuses the mark, which inspect() handles as kNoRoomForMark. Both the limit
  // and a failed allocation end that way, so out_of_memory_ records which of them it was. The
  // exception is caught here and does not pass through the reader.
  bool add(const parseqvm::SegmentMark& mark) override {
    if (marks_.size() >= kMostMarks) return false;
    try {
      marks_.push_back(
          {mark.ids.id_first, mark.ids.id_second, mark.start_frame});
    } catch (const std::bad_alloc&) {
      out_of_memory_ = true;
      return false;
    }
    return true;
  }

  std::int32_t frame_rate_ = 0;
  std::uint32_t frame_count_ = 0;
  std::vector<Mark> marks_;
  bool out_of_memory_ = false;
};

// Keeps what the reader tells, with the positions of its offsets, taken
// while the bytes around them are still at hand.
class Observations final : public parseqvm::ReadObserver {
 public:
  // Only a reference is kept, so the input must outlive this object; inspect() declares the input
  // first for that reason.
  explicit Observations(const InputFile& input) : input_(input) {}

  struct UnreadFields {
    std::optional<Position> position;
    int fields_read;
  };

  void header_read(const parseqvm::HeaderReport& header) override {
    header_ = header;
    // The position has to be looked up during the callback: InputFile drops old blocks as reading
    // goes on, and an offset among them would have no position by the end of a long input.
    field_operation_at_ = input_.position_of(header.field_operation.offset);
    frame_rate_at_ = input_.position_of(header.frame_rate.offset);
  }
  void group_fields_unread(std::uint64_t header_offset,
                           int fields_read) override {
    unread_fields_.push_back({input_.position_of(header_offset), fields_read});
  }
  void list_ended(const parseqvm::ListEnd& end) override {
    end_ = end;
    end_at_ = input_.position_of(end.offset);
  }

  const InputFile& input_;
  std::optional<parseqvm::HeaderReport> header_;
  std::optional<Position> field_operation_at_;
  std::optional<Position> frame_rate_at_;
  std::vector<UnreadFields> unread_fields_;
  std::optional<parseqvm::ListEnd> end_;
  std::optional<Position> end_at_;
};

std::optional<std::uint64_t> line_of(const std::optional<Position>& at) {
  if (!at) return std::nullopt;
  return at->line;
}

// Without a position this is empty, and it brings its own leading space, so the messages built
// around it read correctly either way.
std::string at_line(const std::optional<Position>& at) {
  return at ? " at line " + std::to_string(at->line) : "";
}

ListEnd list_end_of(const parseqvm::ListEnd& end,
                    const std::optional<Position>& at) {
  ListEnd result;
  switch (end.reason) {
    case parseqvm::ListEnd::Reason::kEndValue:
      result.reason = ListEnd::Reason::kEndValue;
      break;
    case parseqvm::ListEnd::Reason::kNotANumber:
      result.reason = ListEnd::Reason::kNotANumber;
      break;
    case parseqvm::ListEnd::Reason::kEndOfInput:
      result.reason = ListEnd::Reason::kEndOfInput;
      break;
    case parseqvm::ListEnd::Reason::kEndOfFileByte:
      result.reason = ListEnd::Reason::kEndOfFileByte;
      break;
  }
  result.offset = end.offset;
  // Line and column stay unset when the offset has no position, and the warnings then leave the
  // line out.
  if (at) {
    result.line = at->line;
    result.column = at->column;
  }
  result.value = end.value;
  // The length is limited to the token array, so a token reported as longer than the array is cut
  // and nothing past its end is read.
  const std::size_t length = std::min(end.token_length, sizeof end.token);
  result.token.assign(reinterpret_cast<const char*>(end.token), length);
  return result;
}

// The end value that writers put at the end of the list.
constexpr std::int32_t kUsualEndValue = 9;

// In the order in which a group header's fields are read, so that the number of fields read is the
// index of the first one that was not.
constexpr const char* kGroupFieldNames[] = {
    "group number", "position", "first identifier", "second identifier"};

// The list end, the marks and the frame count are taken from the inspection, so they must be
// filled in before this is called. The unreadable fields come from what the observer saw.
void add_warnings(Inspection& inspection, const Observations& seen) {
  auto warn = [&inspection](const char* code, std::string message,
                            std::optional<std::uint64_t> line) {
    inspection.warnings.push_back({code, std::move(message), line});
  };
  if (seen.header_ && !seen.header_->field_operation.read) {
    warn("unreadable_key",
         "the Field_Operation line" + at_line(seen.field_operation_at_) +
             " could not be read: field operation 0 (pair fields) was used",
         line_of(seen.field_operation_at_));
  }
  if (seen.header_ && !seen.header_->frame_rate.read) {
    warn("unreadable_key",
         "the Frame_Rate line" + at_line(seen.frame_rate_at_) +
             " could not be read: the frame rate is 0",
         line_of(seen.frame_rate_at_));
  }
  for (const Observations::UnreadFields& unread : seen.unread_fields_) {
    // With 2 fields read, the group number and the position are known and index 2 names the first
    // identifier. The clamp keeps any other count inside the four names.
    const int first_unread = std::clamp(unread.fields_read, 0, 3);
    warn("unreadable_group_field",
         "the group header" + at_line(unread.position) + ": its " +
             kGroupFieldNames[first_unread] +
             " could not be read, so it and the fields after it kept the "
             "previous group header's values (0 before the first)",
         line_of(unread.position));
  }
  // Writers end the list with 9; any other end value is as likely a flag
  // that was damaged (a sign, two flags run together) as an intended end.
  if (inspection.list_end &&
      inspection.list_end->reason == ListEnd::Reason::kEndValue &&
      inspection.list_end->value != kUsualEndValue) {
    const ListEnd& end = *inspection.list_end;
    warn("unusual_end_value",
         "the entry list ended at the value " + std::to_string(end.value) +
             (end.line ? " at line " + std::to_string(*end.line) : "") +
             ", not 9: it may be a damaged flag, and nothing after it was "
             "read",
         end.line);
  }
  if (inspection.list_end &&
      inspection.list_end->reason != ListEnd::Reason::kEndValue) {
    const ListEnd& end = *inspection.list_end;
    const char* why = end.reason == ListEnd::Reason::kNotANumber
                          ? "a token that is not a number"
                      : end.reason == ListEnd::Reason::kEndOfFileByte
                          ? "a byte 0x1A"
                          : "the end of the input";
    warn("no_end_value",
         std::string("the entry list did not end with an end value but with ") +
             why + (end.line ? " at line " + std::to_string(*end.line) : "") +
             ": the file may be cut short or damaged",
         end.line);
  }
  for (std::size_t n = 0; n < inspection.marks.size(); ++n) {
    const Mark& mark = inspection.marks[n];
    // Frames count from 0, so with 100 frames a mark at 99 is still inside, while one at 100 gets
    // the warning.
    if (mark.start_frame < inspection.frame_count) continue;
    warn("mark_after_last_frame",
         "segment mark " + std::to_string(n) + " (" +
             std::to_string(mark.id_first) + ", " +
             std::to_string(mark.id_second) + ") starts at frame " +
             std::to_string(mark.start_frame) + ", past the last frame (" +
             std::to_string(inspection.frame_count) + " frames)",
         std::nullopt);
  }
}

// Why a file that the reader took for no frame-map file is not one, when
// its first bytes show a text of another kind.
std::pair<std::string, std::string> not_frame_map(const InputFile& input) {
  // The result is an error code and its message. The caller must rule out a failed read first,
  // since an input that failed at once also has size 0 and would be called empty here.
  const std::vector<unsigned char>& first = input.first_bytes();
  auto begins = [&first](std::initializer_list<unsigned char> bytes) {
    return first.size() >= bytes.size() &&
           std::equal(bytes.begin(), bytes.end(), first.begin());
  };
  if (input.size() == 0) {
    return {"empty", "empty file (not a frame-map file)"};
  }
  if (begins({0xEF, 0xBB, 0xBF})) {
    return {"byte_order_mark",
            "begins with a UTF-8 byte-order mark before its first line (a "
            "frame-map file may not)"};
  }
  // Besides the two byte-order marks, this takes four bytes in which every second one is zero: 41
  // 00 42 00 is "AB" with the low byte first, 00 41 00 42 the same with the high byte first. Fewer
  // than four bytes are not enough for that test.
  if (begins({0xFF, 0xFE}) || begins({0xFE, 0xFF}) ||
      (first.size() >= 4 &&
       ((first[0] != 0 && first[1] == 0 && first[2] != 0 && first[3] == 0) ||
        (first[0] == 0 && first[1] != 0 && first[2] == 0 && first[3] != 0)))) {
    return {"utf16",
            "UTF-16 text (a frame-map file is 8-bit text: save it as ASCII "
            "or UTF-8 without a byte-order mark)"};
  }
  return {"not_frame_map", "not a frame-map file (the first line is not \"" +
                               std::string(parseqvm::kMagic) + "\")"};
}

void reject(Inspection& inspection, std::string code, std::string message) {
  inspection.error_code = std::move(code);
  inspection.error = std::move(message);
}

// Calls ParseQVM and returns its result, or -1 when the call failed.
// Element 0 is written only by a successful call, so a call that leaves it
// as it was has failed; since any 32-bit value is a possible frame count,
// a failed-looking call is repeated with another value in element 0.
std::int32_t call(ParseQVMFunction parse, const std::string& path,
                  std::vector<std::int32_t>& out) {
  const std::int32_t length = static_cast<std::int32_t>(out.size());
  // If the frame count is 4294967295, element 0 reads as -1 and the first try looks untouched when
  // there are no marks; the second starts from 0, sees the change and returns 0. A real failure
  // leaves both values as they were. A result above 0 needs no second try.
  for (const std::int32_t before : {-1, 0}) {
    out[0] = before;
    const std::int32_t marks = parse(path.c_str(), out.data(), length);
    if (marks > 0 || out[0] != before) return marks;
  }
  return -1;
}

}  // namespace

std::string field_operation_name(std::int32_t field_operation) {
  switch (parseqvm::field_operation_from(field_operation)) {
    case parseqvm::FieldOperation::kCountPictures:
      return "count pictures";
    case parseqvm::FieldOperation::kShiftFields:
      return "shift fields";
    case parseqvm::FieldOperation::kPairFields:
      break;
  }
  return "pair fields";
}

// Errors come back inside the result: when error_code is set, the counts and marks have not been
// filled in.
Inspection inspect(const std::string& file) {
  Inspection inspection;
  inspection.file = file;
  // Standard input is exempt because its name "-" is not a path to look up.
  if (file != InputFile::kStandardInput && is_directory(file)) {
    reject(inspection, "is_a_directory", "is a directory");
    return inspection;
  }
  InputFile input;
  if (!input.open(file)) {
    reject(inspection, "cannot_open", "cannot be opened: " + input.error());
    return inspection;
  }
  CollectedResults results;
  Observations seen(input);
  parseqvm::HeapAllocator allocator;
  const parseqvm::ReadSummary summary =
      parseqvm::read_frame_map(input, results, allocator, &seen);
  switch (summary.status) {
    case parseqvm::ReadStatus::kSucceeded:
      break;
    case parseqvm::ReadStatus::kNotFrameMap:
      // A failed read gives the reader 0 bytes, just like the end of the input, so a file that
      // could not be read may look like one with the wrong first line. The input's own state
      // decides which error is told.
      if (input.failed()) {
        reject(inspection, "read_error", "cannot be read: " + input.error());
      } else {
        auto [code, message] = not_frame_map(input);
        reject(inspection, std::move(code), std::move(message));
      }
      return inspection;
    case parseqvm::ReadStatus::kUnsupportedVersion:
      reject(inspection, "unsupported_version",
             "unsupported version (only version 1 is read)");
      return inspection;
    case parseqvm::ReadStatus::kNoRoomForMark:
      // The reader knows only that a mark was refused; the collector's flag tells lack of memory
      // from the limit on marks.
      if (results.out_of_memory_) {
        reject(inspection, "no_memory", "not enough memory for the marks");
      } else {
        reject(inspection, "too_many_marks",
               "more segment marks than any caller's array can hold");
      }
      return inspection;
    case parseqvm::ReadStatus::kCountTooLarge:
      reject(inspection, "count_too_large",
             "more than 2^32 - 1 pictures, or a frame number past that");
      return inspection;
    case parseqvm::ReadStatus::kReadError:
      reject(inspection, "read_error", "cannot be read: " + input.error());
      return inspection;
    case parseqvm::ReadStatus::kNoMemory:
      reject(inspection, "no_memory", "not enough memory to read it");
      return inspection;
  }
  inspection.frame_count = results.frame_count_;
  inspection.frame_rate = results.frame_rate_;
  inspection.marks = std::move(results.marks_);
  inspection.pictures = summary.picture_count;
  if (seen.header_) {
    inspection.field_operation_read = seen.header_->field_operation.read;
    // An unreadable value is replaced by 0, the operation that the warning says was used.
    inspection.field_operation = seen.header_->field_operation.read
                                     ? seen.header_->field_operation.value
                                     : 0;
    inspection.frame_rate_read = seen.header_->frame_rate.read;
  }
  if (seen.end_) inspection.list_end = list_end_of(*seen.end_, seen.end_at_);
  // This comes last because the warnings depend on the frame count, marks and list end set above.
  add_warnings(inspection, seen);
  return inspection;
}

Inspection inspect_with(ParseQVMFunction parse, const std::string& file) {
  Inspection inspection;
  inspection.file = file;
  // Tells users of the result that a library did the reading, so that fields such as the picture
  // count and the list end were not filled in.
  inspection.read_here = false;
  if (file == InputFile::kStandardInput) {
    reject(inspection, "standard_input",
           "a library given with --library reads named files only");
    return inspection;
  }
  const std::optional<std::string> path = name_for_library(file);
  if (!path) {
    reject(inspection, "unrepresentable_name",
           "the name cannot be passed to ParseQVM in the system code page");
    return inspection;
  }
  // Room for 65,536 marks at first (under a megabyte), then eight times
  // more at each retry, up to what the file's length can hold: a mark
  // needs a group header of its own, at least 11 bytes.
  const std::optional<std::uintmax_t> size = file_size(file);
  // A file of 1,100 bytes gives 1100 / 11 + 1 = 101 marks, so the first try already has the
  // largest room and there is no retry. When the size is not known, 1,048,576 marks is the limit.
  const std::int64_t largest =
      !size ? std::int64_t{1} << 20
            : static_cast<std::int64_t>(std::min<std::uintmax_t>(
                  *size, static_cast<std::uintmax_t>(kLargestArray))) /
                      11 +
                  1;
  std::vector<std::int32_t> out;
  // A refusal does not tell a short array from a bad file, so each failure leads to a larger array
  // until the limit is reached. With an unknown size the rooms are 65,536, then 524,288, then
  // 1,048,576, as the limit cuts the last step short.
  for (std::int64_t room =
           std::min<std::int64_t>(std::int64_t{1} << 16, largest);
       ; room = std::min(room * 8, largest)) {
    // Two elements for the frame count and the frame rate, then three for each mark: room for 101
    // marks takes 305 elements.
    const auto length =
        static_cast<std::int32_t>(std::min(kLargestArray, 2 + 3 * room));
    out.assign(static_cast<std::size_t>(length), 0);
    const std::int32_t marks = call(parse, *path, out);
    if (marks >= 0) {
      // The count is unsigned but travels in a signed element; the cast restores it, so -1 becomes
      // 4294967295.
      inspection.frame_count = static_cast<std::uint32_t>(out[0]);
      inspection.frame_rate = out[1];
      for (std::int32_t n = 0; n < marks; ++n) {
        // Mark 0 fills elements 2 to 4 and mark 1 elements 5 to 7: two identifiers, then the start
        // frame.
        const std::size_t at = 2 + 3 * static_cast<std::size_t>(n);
        inspection.marks.push_back(
            {out[at], out[at + 1], static_cast<std::uint32_t>(out[at + 2])});
      }
      return inspection;
    }
    // Only a failure at the largest room is taken as a rejection of the file itself.
    if (length == kLargestArray || room >= largest) {
      reject(inspection, "rejected",
             "rejected by the library (ParseQVM returned 0 without writing "
             "the frame count)");
      return inspection;
    }
  }
}

}  // namespace qvminfo
