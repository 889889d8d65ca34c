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

struct WalkResult {
  // False when the call fails: a mark did not fit, a count would pass its
  // limit, or the file could not be read to its end.
  bool ok = false;
  std::uint32_t picture_count = 0;
  std::uint32_t frame_count = 0;
};

// Starts at the first character of the entry list.
WalkResult walk_entries(InputStream& in, MarkSink& marks, FieldOperation op,
                        CountLimits limits = {});

}  // namespace parseqvm

#endif
