#include "interface/call.h"

#include <cstdio>
#include <memory>
#include <new>

#include "framemap/byte_source.h"
#include "framemap/entry_walk.h"
#include "framemap/header.h"
#include "framemap/input_stream.h"
#include "interface/parse_context.h"
#include "interface/result_array.h"

namespace parseqvm {
namespace {

// Owns the call's ParseContext and releases it, its read buffer and its
// file when the call returns, whichever way it returns.
class ContextHolder {
 public:
  explicit ContextHolder(Allocator& allocator) : allocator_(allocator) {
    void* block = allocator_.allocate(sizeof(ParseContext));
    if (block != nullptr) context_ = new (block) ParseContext();
  }
  ~ContextHolder() {
    if (context_ == nullptr) return;
    if (context_->file != nullptr) std::fclose(context_->file);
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

}  // namespace

std::int32_t run_call(const char* path, std::int32_t* out, std::int32_t out_len,
                      Allocator& allocator) {
  if (path == nullptr || out == nullptr) return 0;
  if (out_len < ResultArray::kMinimumLength) return 0;

  ContextHolder holder(allocator);
  ParseContext* context = holder.get();
  if (context == nullptr) return 0;

  // Binary mode: the reader applies the format's text-mode rules itself.
  context->file = std::fopen(path, "rb");
  if (context->file == nullptr) return 0;
  // The reader reads in large chunks of its own; a stdio buffer in between
  // would only add a copy.
  std::setvbuf(context->file, nullptr, _IONBF, 0);

  // The chunks plus the sentinel, from a cache-line boundary: on some
  // processors the kernel's copy from the page cache into a destination
  // that is off a cache line runs several times slower.
  std::size_t space = kReadChunkSize + 1 + kReadBufferAlignment - 1;
  context->read_buffer = static_cast<unsigned char*>(allocator.allocate(space));
  if (context->read_buffer == nullptr) return 0;
  void* chunk_buffer = context->read_buffer;
  std::align(kReadBufferAlignment, kReadChunkSize + 1, chunk_buffer, space);

  FileByteSource source(context->file);
  InputStream in(source, static_cast<unsigned char*>(chunk_buffer),
                 kReadChunkSize);
  Header header;
  if (read_header(in, header) != HeaderStatus::kAccepted) return 0;
  context->frame_rate = header.frame_rate;

  ResultArray results(out, out_len);
  results.write_frame_rate(context->frame_rate);
  const WalkResult walk =
      walk_entries(in, results, field_operation_from(header.field_operation));
  if (!walk.ok) return 0;
  context->picture_count = walk.picture_count;
  context->frame_count = walk.frame_count;

  results.write_frame_count(context->frame_count);
  return results.mark_count();
}

}  // namespace parseqvm
