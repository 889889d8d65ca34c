// The skeleton that both frame-accounting procedures share: while the walk
// goes on, a procedure keeps only its state, as a run-table row, its frame
// number and its last two runs, and accounts for each run with one lookup.
// Frame records are written only when the list ends, by replaying the last
// two pictures through the procedure's plain rules.
#ifndef PARSEQVM_ACCOUNTING_RUN_PROCEDURE_H
#define PARSEQVM_ACCOUNTING_RUN_PROCEDURE_H

#include <cstdint>

#include "accounting/frame_table.h"
#include "accounting/run_table.h"
#include "format/picture_run.h"

namespace parseqvm {

// The last two runs, by their run-table index and count, 16 bits each in
// one word, the latest lowest; a count of 0 stands for no run.
class RunHistory {
 public:
  struct Run {
    std::uint32_t index = 0;
    std::uint32_t count = 0;
  };
  void push(std::uint32_t index, std::uint32_t count) {
    runs_ = runs_ << kRunBits | count << kIndexBits | index;
  }
  Run latest() const { return unpacked(runs_); }
  Run before_latest() const { return unpacked(runs_ >> kRunBits); }

  static constexpr std::uint32_t kIndexBits = 13;

 private:
  static constexpr std::uint32_t kRunBits = 16;
  static_assert(PictureRun::kMaxPictures < 1u << (kRunBits - kIndexBits),
                "a count must fit its bits");
  static Run unpacked(std::uint32_t run) {
    const std::uint32_t low = run & ((1u << kRunBits) - 1);
    return {low & ((1u << kIndexBits) - 1), low >> kIndexBits};
  }
  std::uint32_t runs_ = 0;
};

// The four operations of FrameAccounting but the end-of-list work, which
// each procedure adds in its own finish().
template <typename Rules>
class RunProcedure {
  using Table = RunTable<Rules>;

 public:
  using State = typename Rules::State;

  void start() {
    table_->clear();
    row_ = kStartRow;
    frames_ = 0;
    history_ = {};
  }
  // Accounts for the next pictures, numbered on from the last. The state
  // chain from one run to the next is the row: one OR, one load, one mask.
  void add_run(PictureRun run) {
    const std::uint32_t index = Table::index_of(row_, run.classes);
    history_.push(index, run.count);
    const typename Table::Effect effect = kRuns.after(index, run.count);
    frames_ += effect.frames;
    row_ = effect.row;
  }
  void add_picture(std::uint32_t flag_value) {
    add_run(PictureRun::single(flag_value));
  }
  // The pictures of a stretch of the input, a run of four at a time.
  void add_block(const PictureBlock& block) {
    constexpr std::uint32_t kRun = PictureRun::kMaxPictures;
    std::uint32_t i = 0;
    for (; i + kRun < block.count; i += kRun) {
      add_run({kRun, block.classes_from(i)});
    }
    add_run({block.count - i, block.classes_from(i)});
  }
  // The frames completed so far.
  std::uint64_t frames_so_far() const { return frames_; }

 protected:
  explicit RunProcedure(FrameTable& table) : table_(&table) {}

  FrameTable& table() { return *table_; }
  State state() const { return Table::state_at(row_); }
  // Steps to `state` past pictures, found by other means, that completed
  // `frames` frames. The run history does not hear of them, so the last
  // two pictures must come by add_run afterwards.
  void skip_to(State state, std::uint64_t frames) {
    row_ = Table::row_of(Rules::number_of(state));
    frames_ += frames;
  }

  // Writes the records of the frames that the end-of-list work can still
  // change, `picture_count` being the number of pictures so far: it steps
  // the rules again over the last runs that together hold the last two
  // pictures, or over all the runs of the call when it has fewer, from the
  // frame number and state before the first of them.
  //
  // Why the last two pictures are enough: the tail trim removes the frames
  // that use either of the last two pictures, and each step completes at
  // most two frames, so at most four frames use them; every frame completed
  // before the step of the second-to-last picture uses only earlier
  // pictures. The shift can pull one of the last two pictures into the
  // frame just before those four, making five that can change; the trim
  // walks back from the end and stops at the first frame it keeps, so it
  // never reaches further back than those five, and the window retains
  // more. For the frames before the replayed ones, the trim and the shift
  // only ask whether a picture number is below the trim threshold,
  // picture_count - 2, and it is, whether their record holds the true
  // numbers or the zeros of the cleared window: such frames exist only when
  // picture_count is at least 3.
  void replay_last_pictures(std::uint32_t picture_count) {
    const RunHistory::Run latest = history_.latest();
    const RunHistory::Run before_latest = history_.before_latest();
    if (latest.count == 0) return;  // no picture yet
    const bool both =
        latest.count < kReplayedPictures && before_latest.count != 0;
    const RunHistory::Run replayed[] = {before_latest, latest};
    const RunHistory::Run* const first = both ? replayed : replayed + 1;
    const RunHistory::Run* const end = replayed + 2;

    std::uint32_t k = picture_count;
    for (const RunHistory::Run* run = first; run != end; ++run) {
      frames_ -= kRuns.after(run->index, run->count).frames;
      k -= run->count;
    }
    State state = Table::state_at(Table::row_in(first->index));
    for (const RunHistory::Run* run = first; run != end; ++run) {
      const std::uint32_t classes = Table::classes_in(run->index);
      for (std::uint32_t i = 0; i < run->count; ++i, ++k) {
        const auto step = Rules::step(state, k, PictureClass::at(classes, i));
        for (std::uint32_t f = 0; f < step.frames; ++f) {
          table_->at(frames_ + f) = step.completed[f];
        }
        frames_ += step.frames;
        state = step.state;
      }
    }
  }

 private:
  static constexpr std::uint32_t kReplayedPictures = 2;
  static constexpr const Table& kRuns = kRunTable<Rules>;
  static_assert(Table::kIndexes <= 1u << RunHistory::kIndexBits,
                "an index must fit the run history");
  static constexpr std::uint32_t kStartRow =
      Table::row_of(Rules::number_of(State{}));

  FrameTable* table_;
  std::uint32_t row_ = kStartRow;
  std::uint64_t frames_ = 0;
  RunHistory history_;
};

}  // namespace parseqvm

#endif
