// Picture counting with balance correction (field operation 1): each
// picture yields one frame of its own two fields, except that when the
// pictures without repeat_first_field lead those with it by the limit the
// picture yields none, and when those with it lead by the limit it yields
// two. Each such correction clears the balance. The limit is 3 until the
// call's first correction and 5 from then on.
#ifndef PARSEQVM_ACCOUNTING_COUNT_PICTURES_H
#define PARSEQVM_ACCOUNTING_COUNT_PICTURES_H

#include <cstdint>

#include "accounting/frame_table.h"
#include "accounting/picture_flag.h"

namespace parseqvm {

class CountPictures {
 public:
  // Appends its frames to `table`.
  explicit CountPictures(FrameTable& table) : table_(&table) {}

  void start();
  void add_picture(std::uint32_t picture_number, std::uint32_t flag_value);
  // The frames appended so far, before any trim.
  std::uint64_t frames_so_far() const { return emitted_frames_; }
  // The tail trim; returns frame_count.
  std::uint64_t finish(std::uint32_t picture_count);

 private:
  static constexpr std::int64_t kFirstLimit = 3;
  static constexpr std::int64_t kLaterLimit = 5;

  void append_frame(std::uint32_t picture_number) {
    table_->at(emitted_frames_) = {picture_number, picture_number};
    ++emitted_frames_;
  }
  void correct() {
    plain_pictures_ = 0;
    repeat_pictures_ = 0;
    correction_made_ = true;
  }

  FrameTable* table_;
  std::uint64_t emitted_frames_ = 0;
  std::uint32_t plain_pictures_ = 0;
  std::uint32_t repeat_pictures_ = 0;
  bool correction_made_ = false;
};

inline void CountPictures::add_picture(std::uint32_t k,
                                       std::uint32_t flag_value) {
  if (repeat_first_field(flag_value)) {
    ++repeat_pictures_;
  } else {
    ++plain_pictures_;
  }
  // One limit, taken before either test, serves both tests of this step.
  const std::int64_t limit = correction_made_ ? kLaterLimit : kFirstLimit;
  const std::int64_t balance = std::int64_t{plain_pictures_} - repeat_pictures_;

  if (balance == limit) {  // too few repeated fields: drop this picture
    correct();
    return;
  }
  append_frame(k);
  if (balance == -limit) {  // too many: this picture yields a second frame
    correct();
    append_frame(k);
  }
}

inline void CountPictures::start() {
  table_->clear();
  emitted_frames_ = 0;
  plain_pictures_ = 0;
  repeat_pictures_ = 0;
  correction_made_ = false;
}

inline std::uint64_t CountPictures::finish(std::uint32_t picture_count) {
  emitted_frames_ = trim_tail(*table_, emitted_frames_, picture_count);
  return emitted_frames_;
}

}  // namespace parseqvm

#endif
