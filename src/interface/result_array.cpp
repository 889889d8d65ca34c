/*
 * Lays marks out in threes behind the two fixed elements.
 */
#include "interface/result_array.h"

namespace parseqvm {

bool ResultArray::add(const SegmentMark& mark) {
  if (mark_slots_needed_ > out_len_) return false;
  // The first mark needs length 5 and fills elements 2 to 4; the second needs 8.
  std::int32_t* slot = out_ + (mark_slots_needed_ - 3);
  slot[0] = mark.ids.id_first;
  slot[1] = mark.ids.id_second;
  slot[2] = static_cast<std::int32_t>(mark.start_frame);
  mark_slots_needed_ += 3;
  ++mark_count_;
  return true;
}

}  // namespace parseqvm
