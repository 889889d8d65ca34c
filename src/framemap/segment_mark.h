// A segment mark: the identifier pair of a group header that changed it,
// and the frame number at which the change takes effect.
#ifndef PARSEQVM_FRAMEMAP_SEGMENT_MARK_H
#define PARSEQVM_FRAMEMAP_SEGMENT_MARK_H

#include <cstdint>

namespace parseqvm {

struct SegmentMark {
  std::int32_t id_first = 0;
  std::int32_t id_second = 0;
  std::uint32_t start_frame = 0;
};

// Receives the marks in file order. add() returns false when the mark does
// not fit, which fails the call.
class MarkSink {
 public:
  virtual bool add(const SegmentMark& mark) = 0;

 protected:
  ~MarkSink() = default;
};

}  // namespace parseqvm

#endif
