// What a procedure keeps while the walk goes on: its state, as the run
// table's row, its frame number, and the last two runs it was given, by
// their run-table index and count. The procedures keep no frame records
// meanwhile; at the end of the list they replay the last two pictures from
// here, which writes the records that the end-of-list work depends on.
//
// Why two pictures are enough: the tail trim removes the frames that use
// either of the last two pictures, and every frame completed before the
// step of the second-to-last picture uses only earlier pictures. For those
// frames the trim and the shift only ask whether a picture number is below
// the trim threshold, picture_count - 2, and it is, whether their record
// holds the true numbers or the zeros of a cleared table (when such frames
// exist, picture_count is at least 3). Only the frames of the last two
// pictures need their true records.
#ifndef PARSEQVM_ACCOUNTING_RUN_STEPPER_H
#define PARSEQVM_ACCOUNTING_RUN_STEPPER_H

#include <cstdint>
#include <type_traits>

#include "framemap/picture_run.h"

namespace parseqvm {

// `kRuns` is the procedure's run table, `kStartState` its state before the
// first picture.
template <const auto& kRuns, std::uint32_t kStartState>
class RunStepper {
  using Table = std::remove_cvref_t<decltype(kRuns)>;

 public:
  static constexpr std::uint32_t kReplayedPictures = 2;

  void reset() {
    row_ = kStartRow;
    frames_ = 0;
    runs_ = 0;
  }

  void add(PictureRun run) {
    const std::uint32_t index = Table::index_of(row_, run.classes);
    runs_ = runs_ << 16 | run.count << 13 | index;
    const typename Table::Effect effect = kRuns.after(index, run.count);
    frames_ += effect.frames;
    row_ = effect.row;
  }

  std::uint64_t frames() const { return frames_; }
  std::uint32_t state() const { return Table::state_of(row_); }

  // Replays the last runs that together hold the last two pictures, or all
  // the runs of the call when it has fewer: from the frame number and state
  // before the first of them, record(picture_number, key, state, frames) is
  // called for each of their pictures in order, and steps state and frames
  // on again. `picture_count` is the number of pictures so far.
  template <typename Record>
  void replay_last_pictures(std::uint32_t picture_count, Record record) {
    const std::uint32_t latest = runs_ & 0xFFFFu;
    const std::uint32_t before_latest = runs_ >> 16;
    if (count_of(latest) == 0) return;  // no picture yet
    const bool both =
        count_of(latest) < kReplayedPictures && count_of(before_latest) != 0;
    const std::uint32_t replayed[] = {before_latest, latest};
    const std::uint32_t* const first = both ? replayed : replayed + 1;
    const std::uint32_t* const end = replayed + 2;

    std::uint32_t picture_number = picture_count;
    for (const std::uint32_t* run = first; run != end; ++run) {
      frames_ -= kRuns.after(index_of(*run), count_of(*run)).frames;
      picture_number -= count_of(*run);
    }
    std::uint32_t state = Table::state_of(index_of(*first));
    for (const std::uint32_t* run = first; run != end; ++run) {
      const std::uint32_t keys = Table::keys_of(index_of(*run));
      for (std::uint32_t i = 0; i < count_of(*run); ++i) {
        record(picture_number++,
               (keys >> (Table::kKeyStride * i)) & Table::kKeyMask, state,
               frames_);
      }
    }
  }

 private:
  // 16 bits per run in runs_, the latest lowest: the index in bits 0-12,
  // the count in bits 13-15 (0 for no run).
  static std::uint32_t count_of(std::uint32_t run) { return run >> 13; }
  static std::uint32_t index_of(std::uint32_t run) { return run & 0x1FFFu; }

  static_assert(Table::kIndexes <= 0x2000, "an index must fit 13 bits");

  static constexpr std::uint32_t kStartRow = Table::row_of(kStartState);

  std::uint32_t row_ = kStartRow;
  std::uint64_t frames_ = 0;
  std::uint32_t runs_ = 0;
};

}  // namespace parseqvm

#endif
