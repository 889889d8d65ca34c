#include "framemap/entry_walk.h"

#include <cstddef>

#include "accounting/frame_accounting.h"
#include "accounting/procedure_choice.h"
#include "format/grammar.h"
#include "format/identifier_pair.h"
#include "framemap/reading_operations.h"
#include "kernels/selection.h"

namespace parseqvm {
namespace {

// A block loaded just before the chunk's end reaches kBlockBytes past it,
// and a number read from the block's last bytes eight more.
static_assert(InputStream::kReadAhead >= kBlockBytes + 8);

// Writes a segment mark when a group header's identifier pair differs
// from the last one. False when the mark does not fit or its start_frame
// would pass the limit.
class MarkWriter {
 public:
  MarkWriter(MarkSink& marks, std::uint32_t frame_limit)
      : marks_(marks), frame_limit_(frame_limit) {}

  bool group(const IdentifierPair& ids, std::uint64_t start_frame) {
    if (!segment_.changes_to(ids)) return true;
    if (start_frame > frame_limit_) {
      failure_ = WalkStatus::kCountTooLarge;
      return false;
    }
    if (!marks_.add({ids, static_cast<std::uint32_t>(start_frame)})) {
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
  SegmentChange segment_;
  WalkStatus failure_ = WalkStatus::kCountTooLarge;
};

// What the walk carries from entry to entry, and the three things an entry
// can do to it.
template <typename Accounting>
struct Walk {
  Walk(Accounting& walked_accounting, MarkWriter& mark_writer,
       CountLimits count_limits)
      : accounting(walked_accounting),
        marks(mark_writer),
        limits(count_limits) {}

  Accounting& accounting;
  MarkWriter& marks;
  CountLimits limits;
  // A group-header field that cannot be read keeps the value of the
  // previous header of this call, 0 at the first.
  IdentifierPair group_ids;
  std::uint32_t picture_count = 0;
  WalkStatus failure = WalkStatus::kCountTooLarge;
  ListEnd list_end;

  // The one test of the picture limit: whether `pictures` more may come.
  bool room_for(std::uint32_t pictures) const {
    return pictures <= limits.pictures - picture_count;
  }

  void add_picture(std::uint32_t flag) {
    accounting.add_picture(flag);
    ++picture_count;
  }

  // A group header whose mark, when its pair changes, starts at frame
  // `start_frame`.
  bool group_header(const IdentifierPair& ids, std::uint64_t start_frame) {
    group_ids = ids;
    if (marks.group(group_ids, start_frame)) return true;
    failure = marks.failure();
    return false;
  }
};

// The pictures of a block, handed to the procedure.
template <typename Accounting>
void add_block_pictures(void* procedure, const PictureBlock& pictures) {
  static_cast<Accounting*>(procedure)->add_block(pictures);
}

template <typename Accounting>
std::uint64_t frames_of(const void* procedure) {
  return static_cast<const Accounting*>(procedure)->frames_so_far();
}

// The marks of the headers that a scan recorded, in order. False when a
// mark fails the call.
template <typename Accounting>
bool write_marks(const EntryEvents& events, Walk<Accounting>& walk) {
  for (std::uint32_t h = 0; h < events.headers; ++h) {
    const EntryEvents::Header& header = events.header_list[h];
    if (!walk.group_header(header.ids, header.start_frame)) {
      return false;
    }
  }
  return true;
}

// The fast path: the kernels' scan of the current chunk, which accounts for
// the pictures as it goes, and the marks of the headers it recorded, for as
// long as the scan takes entries. Stops, with the reader at the next entry,
// at the first entry the scan does not take or near the chunk's end. False
// when the call must fail.
template <typename Accounting>
bool take_chunk_entries(InputStream& in, const KernelSet& kernels,
                        EntryEvents& events, Walk<Accounting>& walk) {
  const InputStream::Chunk chunk = in.chunk();
  const unsigned char* p = chunk.next;
  const PictureSink sink = {&walk.accounting, add_block_pictures<Accounting>,
                            frames_of<Accounting>};
  bool marked = true;
  do {
    // Every picture has a flag digit of its own, so a scan of n bytes takes
    // at most n pictures: the bytes scanned stay within the picture limit.
    const std::uint32_t room = walk.limits.pictures - walk.picture_count;
    const unsigned char* const end =
        static_cast<std::size_t>(chunk.end - p) > room ? p + room : chunk.end;
    kernels.scan(p, end, events, sink);
    walk.picture_count += events.pictures;
    marked = write_marks(events, walk);
    p += events.consumed;
  } while (marked && events.full);
  in.consume_to(p);
  return marked;
}

enum class EntryEnd { kNext, kListEnd, kFailed };

// The first bytes of the token at the reader, as many as the current chunk
// holds: what the list end reports when the token is no number.
void copy_token(InputStream& in, ListEnd& end) {
  end.token_length = 0;
  const InputStream::Chunk chunk = in.chunk();
  for (const unsigned char* p = chunk.next;
       p != chunk.end && end.token_length < ListEnd::kTokenBytes &&
       !is_space(*p) && *p != kInputEndByte;
       ++p) {
    end.token[end.token_length++] = *p;
  }
}

// A number where the general path expects one; when there is none the
// list ends, and `list_end` (when given) says how and where.
bool read_number_or_end(InputStream& in, std::int32_t& value,
                        ListEnd* list_end) {
  if (list_end == nullptr) return read_number(in, value);
  skip_whitespace(in);
  const std::uint64_t offset = in.offset();
  in.peek();  // a chunk to copy from
  copy_token(in, *list_end);
  list_end->offset = offset;
  if (read_number(in, value)) {
    list_end->token_length = 0;
    return true;
  }
  if (in.offset() == offset && in.peek() == InputStream::kEndOfInput) {
    list_end->reason = in.at_end_of_file_byte()
                           ? ListEnd::Reason::kEndOfFileByte
                           : ListEnd::Reason::kEndOfInput;
    list_end->token_length = 0;
  } else {
    list_end->reason = ListEnd::Reason::kNotANumber;
  }
  return false;
}

// One entry by the general path, a character at a time through the
// reader's look-ahead, for what the fast steps leave: the end of the list,
// entries across a chunk's end, and every rarer shape.
template <typename Accounting>
EntryEnd read_entry(InputStream& in, Walk<Accounting>& walk,
                    ReadObserver* observer) {
  ListEnd* const list_end = observer != nullptr ? &walk.list_end : nullptr;
  std::int32_t entry = 0;
  if (!read_number_or_end(in, entry, list_end)) return EntryEnd::kListEnd;
  std::uint32_t flag = static_cast<std::uint32_t>(entry);
  if (is_end_value(flag)) {
    if (list_end != nullptr) {
      list_end->reason = ListEnd::Reason::kEndValue;
      list_end->value = entry;
    }
    return EntryEnd::kListEnd;
  }
  if (flag == kGroupHeaderValue) {
    const std::uint64_t header_offset =
        list_end != nullptr ? list_end->offset : 0;
    const int fields_read = read_group_fields(in, walk.group_ids);
    if (observer != nullptr && fields_read < kGroupFieldCount) {
      observer->group_fields_unread(header_offset, fields_read);
    }
    if (!walk.group_header(walk.group_ids, walk.accounting.frames_so_far())) {
      return EntryEnd::kFailed;
    }
    // The number after the four fields is the group's first picture flag
    // whatever its value. Without one the list ends here.
    std::int32_t first_flag = 0;
    if (!read_number_or_end(in, first_flag, list_end)) {
      return EntryEnd::kListEnd;
    }
    flag = static_cast<std::uint32_t>(first_flag);
  }
  skip_x(in);
  if (!walk.room_for(1)) {
    walk.failure = WalkStatus::kCountTooLarge;
    return EntryEnd::kFailed;
  }
  walk.add_picture(flag);
  return EntryEnd::kNext;
}

// The walk with one procedure, which is a local object here, so that the
// compiler can keep its counters in registers throughout.
template <FrameAccounting Accounting>
WalkResult walk_with(InputStream& in, MarkSink& marks, Accounting accounting,
                     const WalkOptions& options, ReadObserver* observer) {
  const KernelSet& kernels =
      options.kernels != nullptr ? *options.kernels : selected_kernels();
  WalkResult result;
  accounting.start();
  MarkWriter mark_writer(marks, options.limits.frames);
  Walk<Accounting> walk(accounting, mark_writer, options.limits);

  EntryEvents events;
  for (;;) {
    EntryEnd entry = EntryEnd::kFailed;
    if (take_chunk_entries(in, kernels, events, walk)) {
      entry = read_entry(in, walk, observer);
    }
    if (entry == EntryEnd::kFailed) {
      result.status = walk.failure;
      return result;
    }
    if (entry == EntryEnd::kListEnd) break;
  }

  // A read error is not an end of input: the counts would be wrong.
  if (in.read_failed()) {
    result.status = WalkStatus::kReadError;
    return result;
  }
  const std::uint64_t frame_count = accounting.finish(walk.picture_count);
  if (frame_count > options.limits.frames) return result;
  result.picture_count = walk.picture_count;
  result.frame_count = static_cast<std::uint32_t>(frame_count);
  result.status = WalkStatus::kListEnded;
  if (observer != nullptr) observer->list_ended(walk.list_end);
  return result;
}

}  // namespace

WalkResult walk_entries(InputStream& in, MarkSink& marks, FieldOperation op,
                        const WalkOptions& options, ReadObserver* observer) {
  FrameTable table;
  return with_procedure(op, table, [&](auto accounting) {
    return walk_with(in, marks, accounting, options, observer);
  });
}

}  // namespace parseqvm
