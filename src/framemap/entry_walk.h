// The entry walk: reads the entry list to its end, numbers the pictures
// from 0, hands each to the frame-accounting procedure that the field
// operation selects, and writes a segment mark at every group header whose
// identifier pair differs from the last one.
#ifndef PARSEQVM_FRAMEMAP_ENTRY_WALK_H
#define PARSEQVM_FRAMEMAP_ENTRY_WALK_H

#include <cstdint>

#include "format/field_operation.h"
#include "framemap/input_stream.h"
#include "framemap/read_observer.h"
#include "framemap/segment_mark.h"
#include "kernels/kernel_set.h"

namespace parseqvm {

// The most pictures a call may count, and the largest frame number it may
// report. Picture numbers and reported frame numbers are 32-bit, so a file
// with more would report wrong numbers; such a call fails instead. Lower
// limits exist for tests, which cannot feed billions of pictures.
struct CountLimits {
  std::uint32_t pictures = UINT32_MAX;
  std::uint32_t frames = UINT32_MAX;
};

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

// What a call leaves at its defaults and a test may set: lower count
// limits, since no test can feed billions of pictures, and the kernel set,
// so that each set the build has runs through the walk.
struct WalkOptions {
  CountLimits limits;
  const KernelSet* kernels = nullptr;  // the selected set when null
};

// Starts at the first character of the entry list. `observer`, when given,
// hears of group headers whose fields could not all be read and of how the
// list ended.
WalkResult walk_entries(InputStream& in, MarkSink& marks, FieldOperation op,
                        const WalkOptions& options = {},
                        ReadObserver* observer = nullptr);

}  // namespace parseqvm

#endif
