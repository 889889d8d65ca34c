// Where a call's results go: the frame rate once the header is read, the
// segment marks as the walk meets them, and the frame count when the call
// succeeds. The exported function writes them into the caller's array
// (ResultArray); the inspection tool keeps them in a list of its own.
#ifndef PARSEQVM_INTERFACE_CALL_RESULTS_H
#define PARSEQVM_INTERFACE_CALL_RESULTS_H

#include <cstdint>

#include "framemap/segment_mark.h"

namespace parseqvm {

class CallResults : public MarkSink {
 public:
  virtual void write_frame_rate(std::int32_t frame_rate) = 0;
  // The count is unsigned; it is written last, and only on success.
  virtual void write_frame_count(std::uint32_t frame_count) = 0;

 protected:
  ~CallResults() = default;
};

}  // namespace parseqvm

#endif
