// The last two runs a procedure was given, by their run-table index and
// count. While the walk goes on the procedures keep no frame records, only
// their state and their frame number; at the end of the list they replay
// the last two pictures from here, which writes the records that the
// end-of-list work depends on.
//
// Why two pictures are enough: the tail trim removes the frames that use
// either of the last two pictures, and every frame completed before the
// step of the second-to-last picture uses only earlier pictures. For those
// frames the trim and the shift only ask whether a picture number is below
// the trim threshold, picture_count - 2, and it is, whether their record
// holds the true numbers or the zeros of a cleared table (when such frames
// exist, picture_count is at least 3). Only the frames of the last two
// pictures need their true records.
#ifndef PARSEQVM_ACCOUNTING_RECENT_RUNS_H
#define PARSEQVM_ACCOUNTING_RECENT_RUNS_H

#include <cstdint>

namespace parseqvm {

template <typename Table>
class RecentRuns {
 public:
  static constexpr std::uint32_t kReplayedPictures = 2;

  void clear() { runs_ = 0; }

  // 16 bits per run, the latest lowest: the index in bits 0-12, the count
  // in bits 13-15 (0 for no run). The word stays in a register.
  void push(std::uint32_t index, std::uint32_t count) {
    runs_ = runs_ << 16 | count << 13 | index;
  }

  // Replays the last runs that together hold the last two pictures, or all
  // the runs of the call when it has fewer. `frames` is the procedure's
  // frame number, and `state` receives the state, as they were before the
  // first of those runs; then record(picture_number, key) is called for
  // each of their pictures in order, which steps them on again.
  // `picture_count` is the number of pictures so far.
  template <typename Record>
  void replay_last_pictures(const Table& table, std::uint32_t picture_count,
                            std::uint64_t& frames, std::uint32_t& state,
                            Record record) const {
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
      frames -= table.after(index_of(*run), count_of(*run)).frames;
      picture_number -= count_of(*run);
    }
    state = Table::state_of(index_of(*first));
    for (const std::uint32_t* run = first; run != end; ++run) {
      const std::uint32_t keys = Table::keys_of(index_of(*run));
      for (std::uint32_t i = 0; i < count_of(*run); ++i) {
        record(picture_number++,
               (keys >> (Table::kKeyStride * i)) & Table::kKeyMask);
      }
    }
  }

 private:
  static std::uint32_t count_of(std::uint32_t run) { return run >> 13; }
  static std::uint32_t index_of(std::uint32_t run) { return run & 0x1FFFu; }

  static_assert(Table::kIndexes <= 0x2000, "an index must fit 13 bits");

  std::uint32_t runs_ = 0;
};

}  // namespace parseqvm

#endif
