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
#include "framemap/picture_flag.h"
#include "framemap/picture_run.h"
#include "accounting/run_stepper.h"
#include "accounting/run_table.h"

namespace parseqvm {

namespace counting {

// The state of counting: the balance (pictures without repeat_first_field
// minus those with it, since the last correction) plus 4, plus 9 once a
// correction has been made. Between corrections the balance stays
// strictly within the limit, at most 5, so it takes 9 values.
inline constexpr std::uint32_t kBalanceOffset = 4;
inline constexpr std::uint32_t kBalances = 9;
inline constexpr std::uint32_t kStart = kBalanceOffset;
inline constexpr std::uint32_t kStartCorrected = kBalances + kBalanceOffset;
inline constexpr std::uint32_t kStates = 2 * kBalances;

inline constexpr std::int32_t kFirstLimit = 3;
inline constexpr std::int32_t kLaterLimit = 5;

// One picture's step; the key is its repeat_first_field.
constexpr StepResult step(std::uint32_t state, std::uint32_t repeats) {
  const bool corrected = state >= kBalances;
  const std::int32_t limit = corrected ? kLaterLimit : kFirstLimit;
  const std::int32_t balance = static_cast<std::int32_t>(state % kBalances) -
                               static_cast<std::int32_t>(kBalanceOffset) +
                               (repeats != 0 ? -1 : 1);
  if (balance == limit) return {kStartCorrected, 0};   // drop the picture
  if (balance == -limit) return {kStartCorrected, 2};  // a second frame
  const std::int32_t stored =
      balance + static_cast<std::int32_t>(kBalanceOffset);
  // Only states that no call reaches (a balance of 4 before the first
  // correction) can step out of range; they stay in range all the same.
  if (stored < 0 || stored >= static_cast<std::int32_t>(kBalances)) {
    return {kStart, 1};
  }
  return {(corrected ? kBalances : 0u) + static_cast<std::uint32_t>(stored), 1};
}

using Runs = RunTable<kStates, 1>;  // keyed by repeat_first_field, class bit 0
inline constexpr Runs kRuns{step};

}  // namespace counting

class CountPictures {
 public:
  // Builds its last frames in `table` when the list ends.
  explicit CountPictures(FrameTable& table) : table_(&table) {}

  void start();
  // Accounts for the next pictures, numbered on from the last.
  void add_run(PictureRun run) { runs_.add(run); }
  void add_picture(std::uint32_t flag_value) {
    add_run(PictureRun::single(flag_value));
  }
  // The frames appended so far, before any trim.
  std::uint64_t frames_so_far() const { return runs_.frames(); }
  // The tail trim; returns frame_count.
  std::uint64_t finish(std::uint32_t picture_count);

 private:
  void record_picture(std::uint32_t k, std::uint32_t repeats,
                      std::uint32_t& state, std::uint64_t& frames);

  FrameTable* table_;
  RunStepper<counting::kRuns, counting::kStart> runs_;
};

// The step of one picture with its frame records: each frame it yields is
// made of its own two fields.
inline void CountPictures::record_picture(std::uint32_t k,
                                          std::uint32_t repeats,
                                          std::uint32_t& state,
                                          std::uint64_t& frames) {
  const StepResult after = counting::step(state, repeats);
  for (std::uint32_t i = 0; i < after.frames; ++i) {
    table_->at(frames + i) = {k, k};
  }
  frames += after.frames;
  state = after.state;
}

inline void CountPictures::start() {
  table_->clear();
  runs_.reset();
}

inline std::uint64_t CountPictures::finish(std::uint32_t picture_count) {
  runs_.replay_last_pictures(
      picture_count, [this](std::uint32_t k, std::uint32_t repeats,
                            std::uint32_t& state, std::uint64_t& frames) {
        record_picture(k, repeats, state, frames);
      });
  return trim_tail(*table_, runs_.frames(), picture_count);
}

}  // namespace parseqvm

#endif
