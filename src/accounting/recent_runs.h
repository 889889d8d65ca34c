// The last two runs a procedure was given, each with the procedure's state
// and frame number from before it. While the walk goes on the procedures
// keep no frame records, only their state and their frame number; at the
// end of the list they replay the last two pictures from here, which
// writes the records that the end-of-list work depends on.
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

#include "accounting/picture_run.h"

namespace parseqvm {

class RecentRuns {
 public:
  static constexpr std::uint32_t kReplayedPictures = 2;

  void clear() {
    latest_ = 0;
    before_latest_ = 0;
  }

  // One word per run: the frame number (below 2^34, as a call counts fewer
  // than 2^32 pictures and each completes at most two frames) from bit 16,
  // the state in bits 11-15, the run's count in bits 8-10 (0 for no run)
  // and its classes in bits 0-7. The words stay in registers.
  void push(std::uint64_t frames_before, std::uint32_t state_before,
            PictureRun run) {
    before_latest_ = latest_;
    latest_ = frames_before << 16 | std::uint64_t{state_before & 0x1Fu} << 11 |
              std::uint64_t{run.count} << 8 | (run.classes & 0xFFu);
  }

  // Replays the last runs that together hold the last two pictures, or all
  // the runs of the call when it has fewer: restart(frames_before,
  // state_before) with what the first of them recorded, then
  // replay(picture_number, picture_class) for each of their pictures in
  // order. `picture_count` is the number of pictures so far.
  template <typename Restart, typename Replay>
  void replay_last_pictures(std::uint32_t picture_count, Restart restart,
                            Replay replay) const {
    const std::uint64_t latest_only[] = {latest_};
    const std::uint64_t both[] = {before_latest_, latest_};
    const bool one_is_enough =
        count_of(latest_) >= kReplayedPictures || count_of(before_latest_) == 0;
    const std::uint64_t* first = one_is_enough ? latest_only : both;
    const std::uint64_t* const end = one_is_enough ? latest_only + 1 : both + 2;
    if (count_of(*first) == 0) return;  // no picture yet

    restart(*first >> 16, static_cast<std::uint32_t>(*first >> 11) & 0x1Fu);
    std::uint32_t picture_number = picture_count;
    for (const std::uint64_t* run = first; run != end; ++run) {
      picture_number -= count_of(*run);
    }
    for (const std::uint64_t* run = first; run != end; ++run) {
      const PictureRun pictures{count_of(*run),
                                static_cast<std::uint32_t>(*run) & 0xFFu};
      for (std::uint32_t i = 0; i < pictures.count; ++i) {
        replay(picture_number++, pictures.class_of(i));
      }
    }
  }

 private:
  static std::uint32_t count_of(std::uint64_t run) {
    return static_cast<std::uint32_t>(run >> 8) & 7u;
  }

  std::uint64_t latest_ = 0;
  std::uint64_t before_latest_ = 0;
};

}  // namespace parseqvm

#endif
