// A mark sink that keeps every mark, for tests of the entry walk.
#ifndef PARSEQVM_TESTING_COLLECTED_MARKS_H
#define PARSEQVM_TESTING_COLLECTED_MARKS_H

#include <vector>

#include "framemap/segment_mark.h"

namespace parseqvm_tests {

class CollectedMarks final : public parseqvm::MarkSink {
 public:
  bool add(const parseqvm::SegmentMark& mark) override {
    marks.push_back(mark);
    return true;
  }
  std::vector<parseqvm::SegmentMark> marks;
};

}  // namespace parseqvm_tests

#endif
