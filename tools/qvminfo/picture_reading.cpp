/*
 * Decodes a frame-map on a separate thread while the caller feeds it the bytes through a pipe. The
 * constructor makes the pipe and starts the thread, pass() writes to it, and finish() closes the
 * writing end, which the thread sees as the end of input, then joins. The thread fills result_
 * without a lock, so result_ may be read only after that join. Once started, the thread owns the
 * reading end and closes it itself, while the caller's side owns the writing end.
 */
#include "picture_reading.h"

#include <vector>

#include "accounting/frame_accounting.h"
#include "accounting/frame_table.h"
#include "accounting/procedure_choice.h"
#include "format/field_operation.h"
#include "format/grammar.h"
#include "format/identifier_pair.h"
#include "format/picture_flag.h"
#include "framemap/byte_source.h"
#include "framemap/header.h"
#include "framemap/input_stream.h"
#include "framemap/reading_operations.h"
#include "framemap/segment_mark.h"

namespace qvminfo {
namespace {

// The reading end of the pipe, as a byte source.
class PipeSource final : public parseqvm::ByteSource {
 public:
  explicit PipeSource(int descriptor) : descriptor_(descriptor) {}
  std::size_t read(unsigned char* buffer, std::size_t capacity) override {
    const long count = read_some(descriptor_, buffer, capacity);
    // Zero bytes also stands for a normal end of input, so the failure is kept in a flag that
    // failed() reports afterwards.
    if (count < 0) {
      failed_ = true;
      return 0;
    }
    return static_cast<std::size_t>(count);
  }
  bool failed() const override { return failed_; }

 private:
  int descriptor_;
  bool failed_ = false;
};

constexpr std::size_t kChunkBytes = std::size_t{64} << 10;

// The entry list from the reader's position to its end, each picture handed
// to `accounting` and to the cadence, each mark to the digest.
template <parseqvm::FrameAccounting Accounting>
void read_pictures(parseqvm::InputStream& in, Accounting accounting,
                   PictureReadingResult& result) {
  accounting.start();
  CadenceTracker cadence;
  MarkDigest digest;
  parseqvm::IdentifierPair group;
  // A mark is due where a group header's pair changes the segment, at the
  // frames complete then.
  parseqvm::SegmentChange segment;
  // Wider than the 32 bits that finish() is given, so that too long a list is noticed after the
  // loop instead of wrapping round to a small count.
  std::uint64_t pictures = 0;
  for (;;) {
    std::int32_t entry = 0;
    if (!parseqvm::read_number(in, entry)) break;
    auto flag = static_cast<std::uint32_t>(entry);
    if (parseqvm::is_end_value(flag)) break;
    if (flag == parseqvm::kGroupHeaderValue) {
      parseqvm::read_group_fields(in, group);
      if (segment.changes_to(group)) {
        // Taken before the group's first picture is added, so the mark carries the frames complete
        // ahead of that picture.
        const Mark mark{group.id_first, group.id_second,
                        static_cast<std::uint32_t>(accounting.frames_so_far())};
        digest.add(mark);
        ++result.marks;
        cadence.mark(mark);
      }
      // The group's first picture flag, whatever its value.
      std::int32_t first_flag = 0;
      // When the list stops here, the mark above has already been counted, but no picture is.
      if (!parseqvm::read_number(in, first_flag)) break;
      flag = static_cast<std::uint32_t>(first_flag);
    }
    parseqvm::skip_x(in);
    // Must come before add_picture: the cadence is given the frames complete before this picture,
    // not those including it.
    cadence.picture(parseqvm::picture_class(flag), accounting.frames_so_far());
    accounting.add_picture(flag);
    ++pictures;
  }
  // Leaves list_read false. result.marks may already have been raised by then, so the other fields
  // mean something only when list_read is true.
  if (in.read_failed() || pictures > UINT32_MAX) return;
  result.pictures = pictures;
  result.frame_count = accounting.finish(static_cast<std::uint32_t>(pictures));
  result.mark_digest = digest.value();
  result.cadence = cadence.finish(result.frame_count);
  result.list_read = true;
}

}  // namespace

void MarkDigest::add(const Mark& mark) {
  for (const std::uint32_t number :
       {static_cast<std::uint32_t>(mark.id_first),
        static_cast<std::uint32_t>(mark.id_second), mark.start_frame}) {
    // Takes the bytes by shifting, lowest first, so the digest does not depend on the machine's
    // byte order: 0x0102 goes in as 02, 01, 00, 00. One mark adds twelve bytes, and the order of
    // the marks matters.
    for (int byte = 0; byte < 4; ++byte) {
      value_ ^= (number >> (8 * byte)) & 0xFFu;
      value_ *= 1099511628211u;
    }
  }
}

PictureReading::PictureReading() {
  // Without a pipe both ends stay -1 and no thread runs, so pass() and finish() are harmless.
  if (!make_pipe(read_end_, write_end_)) return;
  started_ = thread_.start(&PictureReading::run, this);
  // With no thread to close the reading end, both ends have to be closed here.
  if (!started_) {
    close_input();
    close_descriptor(read_end_);
    read_end_ = -1;
  }
}

// Joins the thread before the members it uses are destroyed. After an earlier finish() this does
// nothing more.
PictureReading::~PictureReading() { finish(); }

void PictureReading::pass(const unsigned char* bytes, std::size_t count) {
  if (write_end_ < 0) return;
  // After a failed write the end is closed and later calls return at once; the thread then sees
  // the input end early.
  if (!write_all(write_end_, bytes, count)) close_input();
}

void PictureReading::close_input() {
  if (write_end_ < 0) return;
  close_descriptor(write_end_);
  write_end_ = -1;
}

PictureReadingResult& PictureReading::finish() {
  close_input();
  thread_.join();
  // The reference is to a member, so it is valid only as long as this object.
  return result_;
}

// Thread::start takes a plain function pointer, so the object travels as the argument.
void PictureReading::run(void* reading) {
  static_cast<PictureReading*>(reading)->read();
}

void PictureReading::read() {
  PipeSource source(read_end_);
  std::vector<unsigned char> buffer(
      parseqvm::InputStream::buffer_bytes(kChunkBytes));
  parseqvm::InputStream in(source, buffer.data(), kChunkBytes);
  parseqvm::Header header;
  if (parseqvm::read_header(in, header) == parseqvm::HeaderStatus::kAccepted) {
    parseqvm::FrameTable table;
    parseqvm::with_procedure(
        parseqvm::field_operation_from(header.field_operation), table,
        [&](auto accounting) { read_pictures(in, accounting, result_); });
  }
  // The rest is read and dropped, so that the other reading never waits on
  // a full pipe.
  for (;;) {
    // Reads the descriptor directly, past `in`, and reuses its buffer, so `in` must not be used
    // from here on. A rejected header comes straight to this loop.
    const long count = read_some(read_end_, buffer.data(), buffer.size());
    if (count <= 0) break;
  }
  close_descriptor(read_end_);
  read_end_ = -1;
}

}  // namespace qvminfo
