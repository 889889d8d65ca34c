// A segment mark: the identifier pair of a group header that changed it,
// and the frame number at which the change takes effect.
#ifndef PARSEQVM_FRAMEMAP_SEGMENT_MARK_H
#define PARSEQVM_FRAMEMAP_SEGMENT_MARK_H

#include <cstdint>

#include "format/identifier_pair.h"

namespace parseqvm {

struct SegmentMark {
  IdentifierPair ids;
  std::uint32_t start_frame = 0;
};

// Whether a group header's pair starts a new segment: when it differs from
// the last pair that did, (0, 0) before the first header.
class SegmentChange {
 public:
  bool changes_to(const IdentifierPair& ids) {
    if (ids == last_ids_) return false;
    last_ids_ = ids;
    return true;
  }

 private:
  IdentifierPair last_ids_;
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
