#include "framemap/entry_walk.h"

#include <cstddef>

#include "accounting/count_pictures.h"
#include "accounting/pair_fields.h"
#include "framemap/char_class.h"
#include "framemap/group_header.h"
#include "framemap/plain_pictures.h"
#include "framemap/plain_pictures_sse2.h"
#include "framemap/reading_operations.h"

namespace parseqvm {
namespace {

constexpr std::uint32_t kGroupHeader = 7;
constexpr std::uint32_t kFirstEndValue = 9;  // 9 or more, negatives included

// Writes a segment mark when a group header's identifier pair differs
// from the last one. False when the mark does not fit or its start_frame
// would pass the limit.
class MarkWriter {
 public:
  MarkWriter(MarkSink& marks, std::uint32_t frame_limit)
      : marks_(marks), frame_limit_(frame_limit) {}

  bool group(const GroupFields& fields, std::uint64_t start_frame) {
    if (fields.id_first == last_first_ && fields.id_second == last_second_) {
      return true;
    }
    last_first_ = fields.id_first;
    last_second_ = fields.id_second;
    if (start_frame > frame_limit_) {
      failure_ = WalkStatus::kCountTooLarge;
      return false;
    }
    if (!marks_.add({fields.id_first, fields.id_second,
                     static_cast<std::uint32_t>(start_frame)})) {
      failure_ = WalkStatus::kNoRoomForMark;
      return false;
    }
    return true;
  }
  // Why group() last returned false.
  WalkStatus failure() const { return failure_; }

 private:
  MarkSink& marks_;
  std::uint32_t frame_limit_;
  // The pair that the first header is compared with.
  std::int32_t last_first_ = 0;
  std::int32_t last_second_ = 0;
  WalkStatus failure_ = WalkStatus::kCountTooLarge;
};

// Hands `count` pictures (1 to 8) of `classes` to the procedure in runs of
// up to four.
template <typename Accounting>
inline void add_entries(Accounting& accounting, std::uint32_t count,
                        std::uint32_t classes) {
  constexpr std::uint32_t kRun = PictureRun::kMaxPictures;
  static_assert(kRun == 4);
  if (count > kRun) {
    accounting.add_run({kRun, classes & 0xFFu});
    accounting.add_run({count - kRun, (classes >> 8) & 0xFFu});
  } else {
    accounting.add_run({count, classes & 0xFFu});
  }
}

// What the walk carries from entry to entry.
template <typename Accounting>
struct WalkState {
  Accounting& accounting;
  MarkWriter& marks;
  CountLimits limits;
  // A group-header field that cannot be read keeps the value of the
  // previous header of this call, 0 at the first.
  GroupFields group;
  std::uint32_t picture_count = 0;
};

// What stopped the entries read straight from the chunk.
enum class ChunkEnd { kOther, kFailed };

// Reads the commonest entries straight from the current chunk, without
// going through the reader's state one character at a time: plain picture
// entries (whitespace, one digit other than 7 and 9, a byte that is not a
// digit, an optional x), a block of them at a time where the scanner finds
// one, and group headers of the common shape. That is nearly every entry
// of a real file, and for them this does what the general path does. It
// stops, with the reader at the next entry value, at anything else (an end
// value, a number of several digits, a sign, the end of the chunk), which
// the general path then reads. Returns kFailed when the call must fail: a
// count past its limit, or a mark that cannot be written.
template <typename Scanner, typename Accounting>
inline ChunkEnd read_in_chunk(InputStream& in, Scanner& scanner,
                              WalkState<Accounting>& walk) {
  constexpr std::uint32_t kBlock = Scanner::kEntries;
  constexpr std::ptrdiff_t kReach = Scanner::kBytesRead - 1;
  Accounting& accounting = walk.accounting;
  const std::uint32_t picture_limit = walk.limits.pictures;
  const unsigned char* p = in.cursor();
  const unsigned char* const limit = in.limit();
  // The scanner reads kBytesRead bytes, which the chunk holds from any p
  // before scan_end.
  const unsigned char* const scan_end = limit - p > kReach ? limit - kReach : p;
  std::uint32_t count = walk.picture_count;
  // A block of pictures fits while count is below this.
  const std::uint32_t block_fits_below =
      picture_limit >= kBlock ? picture_limit - (kBlock - 1) : 0;
  ChunkEnd end = ChunkEnd::kOther;
  for (;;) {
    // A block at a time, the common case: the cursor moves on by a
    // constant, on a branch of its own, without waiting for the scanner's
    // result. Then whatever plain entries lead, as at the end of a group
    // or before an x.
    while (p < scan_end && count < block_fits_below) {
      const PlainEntries entries = Scanner::scan(p);
      if (entries.full) {
        add_entries(accounting, kBlock, entries.classes);
        count += kBlock;
        p += 2 * kBlock;
        continue;
      }
      if (entries.count > 0) {
        add_entries(accounting, entries.count, entries.classes);
        count += entries.count;
        p += 2 * entries.count;
        if (*p == 'x') ++p;
      }
      break;
    }

    const unsigned char* q = p;
    while (is_space(*q)) ++q;  // stops at the sentinel at the latest
    const unsigned char c = *q;

    // A group header of the common shape, then its first picture flag:
    // with the entries after it when the scanner takes it, as it does in
    // most files, else on its own, whatever its value. Nothing is kept
    // until both are read, so that the general path can read the header
    // afresh.
    if (c == '7') {
      GroupFields fields;
      const unsigned char* const flag_at =
          scanner.read_header(q, limit, fields);
      if (flag_at == nullptr) {
        p = q;
        break;
      }
      PlainEntries entries;
      if (flag_at < scan_end && count < block_fits_below) {
        entries = Scanner::scan(flag_at);
      }
      std::uint32_t first_flag = 0;
      const unsigned char* after = nullptr;
      if (entries.count == 0) {
        after = read_first_flag_in_chunk(flag_at, limit, first_flag);
        if (after == nullptr) {
          p = q;
          break;
        }
      }
      walk.group = fields;
      if (!walk.marks.group(walk.group, accounting.frames_so_far())) {
        end = ChunkEnd::kFailed;
        break;
      }
      if (entries.full) {  // as above: a constant step
        add_entries(accounting, kBlock, entries.classes);
        count += kBlock;
        p = flag_at + 2 * kBlock;
        continue;
      }
      if (entries.count > 0) {
        add_entries(accounting, entries.count, entries.classes);
        count += entries.count;
        p = flag_at + 2 * entries.count;
        if (*p == 'x') ++p;
        continue;
      }
      if (count == picture_limit) {
        end = ChunkEnd::kFailed;
        break;
      }
      accounting.add_picture(first_flag);
      ++count;
      p = after;
      continue;
    }

    // One plain entry, with a byte after it within the chunk (the sentinel
    // at the chunk's end could hide a digit of the next one).
    if (!is_digit(c) || c == '9' || q + 1 >= limit || is_digit(q[1])) {
      p = q;  // the whitespace is read; the general path starts at c
      break;
    }
    ++q;
    if (*q == 'x') ++q;
    if (count == picture_limit) {
      end = ChunkEnd::kFailed;
      break;
    }
    accounting.add_picture(static_cast<std::uint32_t>(c - '0'));
    ++count;
    p = q;
  }
  in.set_cursor(p);
  walk.picture_count = count;
  return end;
}

// What the general path found.
enum class EntryEnd { kNext, kListEnd, kFailed };

// One entry by the general path, for what read_in_chunk leaves.
template <typename Accounting>
inline EntryEnd read_entry(InputStream& in, WalkState<Accounting>& walk) {
  std::int32_t entry = 0;
  if (!read_number(in, entry)) return EntryEnd::kListEnd;
  std::uint32_t flag = static_cast<std::uint32_t>(entry);
  if (flag >= kFirstEndValue) return EntryEnd::kListEnd;
  if (flag == kGroupHeader) {
    read_group_fields(in, walk.group);
    if (!walk.marks.group(walk.group, walk.accounting.frames_so_far())) {
      return EntryEnd::kFailed;
    }
    // The number after the four fields is the group's first picture flag
    // whatever its value. Without one the list ends here.
    std::int32_t first_flag = 0;
    if (!read_number(in, first_flag)) return EntryEnd::kListEnd;
    flag = static_cast<std::uint32_t>(first_flag);
  }
  skip_x(in);
  if (walk.picture_count == walk.limits.pictures) return EntryEnd::kFailed;
  walk.accounting.add_picture(flag);
  ++walk.picture_count;
  return EntryEnd::kNext;
}

// The walk with one procedure, which is a local object here, so that the
// compiler can keep its counters in registers throughout.
template <typename Scanner, typename Accounting>
WalkResult walk_with(InputStream& in, MarkSink& marks, Accounting accounting,
                     CountLimits limits) {
  static_assert(is_frame_accounting<Accounting>::value);
  WalkResult result;
  accounting.start();
  MarkWriter mark_writer(marks, limits.frames);
  WalkState<Accounting> walk{accounting, mark_writer, limits, {}, 0};
  Scanner scanner;

  // A failure is a mark that did not fit or a count past its limit.
  const auto failed = [&] {
    result.status = walk.picture_count == limits.pictures
                        ? WalkStatus::kCountTooLarge
                        : mark_writer.failure();
    return result;
  };
  for (;;) {
    if (read_in_chunk(in, scanner, walk) == ChunkEnd::kFailed) return failed();
    const EntryEnd entry = read_entry(in, walk);
    if (entry == EntryEnd::kFailed) return failed();
    if (entry == EntryEnd::kListEnd) break;
  }
  const std::uint32_t picture_count = walk.picture_count;

  // A read error is not an end of input: the counts would be wrong.
  if (in.read_failed()) {
    result.status = WalkStatus::kReadError;
    return result;
  }
  const std::uint64_t frame_count = accounting.finish(picture_count);
  if (frame_count > limits.frames) return result;
  result.picture_count = picture_count;
  result.frame_count = static_cast<std::uint32_t>(frame_count);
  result.status = WalkStatus::kListEnded;
  return result;
}

template <typename Scanner>
WalkResult walk_scanning(InputStream& in, MarkSink& marks, FieldOperation op,
                         CountLimits limits) {
  FrameTable table;
  switch (op) {
    case FieldOperation::kCountPictures:
      return walk_with<Scanner>(in, marks, CountPictures(table), limits);
    case FieldOperation::kShiftFields:
      return walk_with<Scanner>(
          in, marks, PairFields(table, PairFields::EndShift::kShiftFields),
          limits);
    case FieldOperation::kPairFields:
      break;
  }
  return walk_with<Scanner>(
      in, marks, PairFields(table, PairFields::EndShift::kNone), limits);
}

}  // namespace

WalkResult walk_entries(InputStream& in, MarkSink& marks, FieldOperation op,
                        CountLimits limits, PlainScan scan) {
#if defined(PARSEQVM_HAVE_SSE2)
  if (scan == PlainScan::kSse2) {
    return walk_scanning<Sse2Scanner>(in, marks, op, limits);
  }
#endif
  (void)scan;
  return walk_scanning<WordScanner>(in, marks, op, limits);
}

}  // namespace parseqvm
