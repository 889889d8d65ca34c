// A frame-map read to its end, as one call of ParseQVM reads it, from any
// byte source and into any CallResults. The exported function is this with
// the caller's file and array; the inspection tool is this with standard
// input or a file and a list that grows, so that the numbers it reports
// come from the same code as the export's.
#ifndef PARSEQVM_INTERFACE_READ_FRAME_MAP_H
#define PARSEQVM_INTERFACE_READ_FRAME_MAP_H

#include <cstdint>

#include "framemap/byte_source.h"
#include "framemap/read_observer.h"
#include "interface/allocator.h"
#include "interface/call_results.h"

namespace parseqvm {

// How a reading ended. Every status but kSucceeded makes ParseQVM return 0.
enum class ReadStatus {
  kSucceeded,
  kNoMemory,            // the context or the read buffer could not be had
  kNotFrameMap,         // empty, or the first line is not the magic
  kUnsupportedVersion,  // the version is missing or other than 1
  kNoRoomForMark,       // the results had no room for a mark
  kCountTooLarge,       // pictures, or a frame number to report, past 2^32-1
  kReadError,           // the input could not be read to its end
};

struct ReadSummary {
  ReadStatus status = ReadStatus::kNoMemory;
  // The number of pictures of the entry list; set when the walk ends.
  std::uint32_t picture_count = 0;
};

// Reads the header and the entry list from `source`, writing the frame rate,
// the marks and (on success) the frame count to `results`, with memory from
// `allocator`, telling `observer` (when given) what it meets.
ReadSummary read_frame_map(ByteSource& source, CallResults& results,
                           Allocator& allocator,
                           ReadObserver* observer = nullptr);

}  // namespace parseqvm

#endif
