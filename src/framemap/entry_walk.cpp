#include "framemap/entry_walk.h"

#include <algorithm>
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

// How a run of plain picture entries ended.
enum class RunEnd { kOther, kFailed };

// Reads plain picture entries straight from the current chunk: whitespace,
// one digit other than 7 and 9, a byte that is not a digit, and an optional
// x. That is nearly every entry of a real file, and for them this does what
// read_number, skip_x and add_picture do, without going through the
// reader's state one character at a time. It stops, with the reader at the
// next entry value, at anything else (a group header, an end value, a
// number of several digits, a sign, the end of the chunk), which the
// general path then reads. Returns kFailed when the picture limit is
// reached.
// Hands `count` pictures (at most eight) of `classes`, numbered from
// `first`, to the procedure in runs of up to four.
template <typename Accounting>
inline void add_entries(Accounting& accounting, std::uint32_t first,
                        std::uint32_t count, std::uint32_t classes) {
  while (count > 0) {
    const std::uint32_t n = std::min(count, PictureRun::kMaxPictures);
    accounting.add_run(first, {n, classes & 0xFFu});
    first += n;
    count -= n;
    classes >>= 8;
  }
}

template <typename Scanner, typename Accounting>
inline RunEnd add_plain_pictures(InputStream& in, Accounting& accounting,
                                 std::uint32_t& picture_count,
                                 std::uint32_t picture_limit) {
  constexpr std::uint32_t kBlock = Scanner::kEntries;
  const unsigned char* p = in.cursor();
  const unsigned char* const limit = in.limit();
  std::uint32_t count = picture_count;
  // A block of pictures fits while count is below this.
  const std::uint32_t block_fits_below =
      picture_limit >= kBlock ? picture_limit - (kBlock - 1) : 0;
  RunEnd end = RunEnd::kOther;
  for (;;) {
    // The scanner reads kBytesRead bytes, which the chunk holds from any p
    // before scan_end.
    const std::ptrdiff_t kReach = Scanner::kBytesRead - 1;
    const unsigned char* const scan_end =
        limit - p > kReach ? limit - kReach : p;

    // A block at a time, the common case: the cursor moves on by a
    // constant, on a branch of its own, without waiting for the scanner's
    // result.
    std::uint32_t classes = 0;
    while (p < scan_end && count < block_fits_below &&
           Scanner::full_block(p, classes)) {
      add_entries(accounting, count, kBlock, classes);
      count += kBlock;
      p += 2 * kBlock;
    }
    // Then whatever plain entries lead, as at the end of a group or
    // before an x.
    if (p < scan_end) {
      const PlainEntries entries = Scanner::leading(p);
      if (entries.count > 0 && picture_limit - count >= entries.count) {
        add_entries(accounting, count, entries.count, entries.classes);
        count += entries.count;
        p += 2 * entries.count;
        if (*p == 'x') ++p;
      }
    }

    // One entry: whitespace, a digit, and a byte after it within the chunk
    // (the sentinel at the chunk's end could hide a digit of the next one).
    const unsigned char* q = p;
    while (is_space(*q)) ++q;  // stops at the sentinel at the latest
    const unsigned char c = *q;
    if (!is_digit(c) || c == '7' || c == '9' || q + 1 >= limit ||
        is_digit(q[1])) {
      p = q;  // the whitespace is read; the general path starts at c
      break;
    }
    ++q;
    if (*q == 'x') ++q;
    if (count == picture_limit) {
      end = RunEnd::kFailed;
      break;
    }
    accounting.add_run(count++,
                       PictureRun::single(static_cast<std::uint32_t>(c - '0')));
    p = q;
  }
  in.set_cursor(p);
  picture_count = count;
  return end;
}

// Writes a segment mark when a group header's identifier pair differs
// from the last one. False when the mark does not fit or its start_frame
// would pass the limit.
class MarkWriter {
 public:
  MarkWriter(MarkSink& marks, std::uint32_t frame_limit)
      : marks_(marks), frame_limit_(frame_limit) {}

  bool group(std::int32_t id_first, std::int32_t id_second,
             std::uint64_t start_frame) {
    if (id_first == last_first_ && id_second == last_second_) return true;
    last_first_ = id_first;
    last_second_ = id_second;
    return start_frame <= frame_limit_ &&
           marks_.add(
               {id_first, id_second, static_cast<std::uint32_t>(start_frame)});
  }

 private:
  MarkSink& marks_;
  std::uint32_t frame_limit_;
  // The pair that the first header is compared with.
  std::int32_t last_first_ = 0;
  std::int32_t last_second_ = 0;
};

// The walk with one procedure, which is a local object here, so that the
// compiler can keep its counters in registers throughout.
template <typename Scanner, typename Accounting>
WalkResult walk_with(InputStream& in, MarkSink& marks, Accounting accounting,
                     CountLimits limits) {
  static_assert(is_frame_accounting<Accounting>::value);
  WalkResult result;
  accounting.start();
  MarkWriter mark_writer(marks, limits.frames);

  // A group-header field that cannot be read keeps the value of the
  // previous header of this call, 0 at the first.
  GroupFields group;
  std::uint32_t picture_count = 0;

  for (;;) {
    // Plain picture entries first; then whatever entry stopped them.
    if (add_plain_pictures<Scanner>(in, accounting, picture_count,
                                    limits.pictures) == RunEnd::kFailed) {
      return result;
    }
    std::uint32_t flag = 0;
    GroupHeader header;
    if (const unsigned char* after =
            read_group_header(in.cursor(), in.limit(), header)) {
      // A whole header within the chunk: every field read.
      in.set_cursor(after);
      group = {header.id_first, header.id_second};
      if (!mark_writer.group(group.id_first, group.id_second,
                             accounting.frames_so_far())) {
        return result;
      }
      flag = header.first_flag;
    } else {
      std::int32_t entry = 0;
      if (!read_number(in, entry)) break;
      flag = static_cast<std::uint32_t>(entry);
      if (flag >= kFirstEndValue) break;
      if (flag == kGroupHeader) {
        read_group_fields(in, group);
        if (!mark_writer.group(group.id_first, group.id_second,
                               accounting.frames_so_far())) {
          return result;
        }
        // The number after the four fields is the group's first picture
        // flag whatever its value. Without one the list ends here.
        std::int32_t first_flag = 0;
        if (!read_number(in, first_flag)) break;
        flag = static_cast<std::uint32_t>(first_flag);
      }
      skip_x(in);
    }
    if (picture_count == limits.pictures) return result;
    accounting.add_picture(picture_count++, flag);
  }

  // A read error is not an end of input: the counts would be wrong.
  if (in.read_failed()) return result;
  const std::uint64_t frame_count = accounting.finish(picture_count);
  if (frame_count > limits.frames) return result;
  result.picture_count = picture_count;
  result.frame_count = static_cast<std::uint32_t>(frame_count);
  result.ok = true;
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
