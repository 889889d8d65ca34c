// The entry walk: reads the entry list to its end, numbers the pictures
// from 0, hands each to the frame-accounting procedure that the field
// operation selects, and writes a segment mark at every group header whose
// identifier pair differs from the last one.
#ifndef PARSEQVM_FRAMEMAP_ENTRY_WALK_H
#define PARSEQVM_FRAMEMAP_ENTRY_WALK_H

#include <cstdint>

#include "framemap/frame_accounting.h"
#include "framemap/input_stream.h"
#include "framemap/segment_mark.h"

namespace parseqvm {

// How the walk ended: the list read to its end, or a reason to fail the
// call.
enum class WalkStatus {
  kListEnded,
  kNoRoomForMark,  // a mark did not fit
  kCountTooLarge,  // pictures, or a frame number to report, past a limit
  kReadError,      // the input could not be read to its end
};

struct WalkResult {
  WalkStatus status = WalkStatus::kCountTooLarge;
  bool ok() const { return status == WalkStatus::kListEnded; }
  std::uint32_t picture_count = 0;
  std::uint32_t frame_count = 0;
};

// How the walk recognizes runs of plain picture entries: portable code,
// four entries per 64-bit word, or SSE2, eight per 16 bytes. Both give the
// same results; the best one the target has is the default, and tests run
// both.
enum class PlainScan { kPortable, kSse2 };
#if defined(__SSE2__)
inline constexpr PlainScan kBestPlainScan = PlainScan::kSse2;
#else
inline constexpr PlainScan kBestPlainScan = PlainScan::kPortable;
#endif

// Starts at the first character of the entry list.
WalkResult walk_entries(InputStream& in, MarkSink& marks, FieldOperation op,
                        CountLimits limits = {},
                        PlainScan scan = kBestPlainScan);

}  // namespace parseqvm

#endif
