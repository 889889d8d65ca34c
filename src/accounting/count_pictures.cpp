/*
 * Resets the per-call counts and trims the tail frames at the end.
 */
#include "accounting/count_pictures.h"

namespace parseqvm {

void CountPictures::start() {
  table_->clear();
  emitted_frames_ = 0;
  plain_pictures_ = 0;
  repeat_pictures_ = 0;
  correction_made_ = false;
}

std::uint64_t CountPictures::finish(std::uint32_t picture_count) {
  // For 10 pictures, trailing frames using picture 8 or 9 go.
  emitted_frames_ = trim_tail(*table_, emitted_frames_, picture_count);
  return emitted_frames_;
}

}  // namespace parseqvm
