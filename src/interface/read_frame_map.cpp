/*
 * Runs one reading in a fixed order: context, read buffer, header, frame rate, entry walk, frame
 * count. A stage that fails returns at once, and the holder, created before the other resources,
 * then releases the memory. The walk puts marks straight into the results, so a reading that fails
 * midway can leave the frame rate and earlier marks written, but no frame count.
 */
#include "interface/read_frame_map.h"

#include <memory>
#include <new>

#include "framemap/entry_walk.h"
#include "framemap/header.h"
#include "framemap/input_stream.h"
#include "interface/parse_context.h"

namespace parseqvm {
namespace {

// Owns the call's ParseContext and releases it and its read buffer when
// the reading returns, whichever way it returns.
class ContextHolder {
 public:
  explicit ContextHolder(Allocator& allocator) : allocator_(allocator) {
    void* block = allocator_.allocate(sizeof(ParseContext));
    if (block != nullptr) context_ = new (block) ParseContext();
  }
  // When the buffer could not be had, the context still holds nullptr there, so release must
  // accept nullptr, as free does.
  ~ContextHolder() {
    if (context_ == nullptr) return;
    allocator_.release(context_->read_buffer);
    context_->~ParseContext();
    allocator_.release(context_);
  }
  ContextHolder(const ContextHolder&) = delete;
  ContextHolder& operator=(const ContextHolder&) = delete;

  ParseContext* get() const { return context_; }

 private:
  Allocator& allocator_;
  ParseContext* context_ = nullptr;
};

ReadStatus status_of(HeaderStatus status) {
  return status == HeaderStatus::kNotFrameMap ? ReadStatus::kNotFrameMap
                                              : ReadStatus::kUnsupportedVersion;
}

ReadStatus status_of(WalkStatus status) {
  switch (status) {
    case WalkStatus::kListEnded:
      return ReadStatus::kSucceeded;
    case WalkStatus::kNoRoomForMark:
      return ReadStatus::kNoRoomForMark;
    case WalkStatus::kReadError:
      return ReadStatus::kReadError;
    // Leaves the switch for the final return, which gives every path a value.
    case WalkStatus::kCountTooLarge:
      break;
  }
  return ReadStatus::kCountTooLarge;
}

}  // namespace

ReadSummary read_frame_map(ByteSource& source, CallResults& results,
                           Allocator& allocator, ReadObserver* observer) {
  ReadSummary summary;
  ContextHolder holder(allocator);
  ParseContext* context = holder.get();
  // The summary starts as kNoMemory, so both allocation failures return it unchanged.
  if (context == nullptr) return summary;

  // The chunks and what the reader needs past them, from a cache-line
  // boundary: on some processors the operating system's copy from the page
  // cache into a destination that is off a cache line runs several times
  // slower.
  constexpr std::size_t kBufferBytes =
      InputStream::buffer_bytes(kReadChunkSize);
  // Reaching a boundary can skip up to the alignment minus one bytes, and the surplus covers that:
  // were the alignment 64, a block starting 1 past a boundary would skip 63.
  std::size_t space = kBufferBytes + kReadBufferAlignment - 1;
  context->read_buffer = static_cast<unsigned char*>(allocator.allocate(space));
  if (context->read_buffer == nullptr) return summary;
  // std::align moves only this copy; the context keeps the address that allocate returned, which
  // is the one release needs.
  void* chunk_buffer = context->read_buffer;
  std::align(kReadBufferAlignment, kBufferBytes, chunk_buffer, space);

  InputStream in(source, static_cast<unsigned char*>(chunk_buffer),
                 kReadChunkSize);
  Header header;
  HeaderReport header_report;
  const HeaderStatus header_status =
      read_header(in, header, observer != nullptr ? &header_report : nullptr);
  if (header_status != HeaderStatus::kAccepted) {
    summary.status = status_of(header_status);
    return summary;
  }
  if (observer != nullptr) observer->header_read(header_report);
  context->frame_rate = header.frame_rate;
  results.write_frame_rate(context->frame_rate);

  const WalkResult walk =
      walk_entries(in, results, field_operation_from(header.field_operation),
                   WalkOptions{}, observer);
  summary.status = status_of(walk.status);
  if (!walk.ok()) return summary;
  summary.picture_count = walk.picture_count;
  context->frame_count = walk.frame_count;
  results.write_frame_count(context->frame_count);
  return summary;
}

}  // namespace parseqvm
