// Both procedures step from picture to picture as a small state machine: a
// state of at most five bits, and per picture a key of a bit or two taken
// from its class. A run's keys are its classes with only those bits kept,
// so that the table is indexed by the classes as they come, masked. A run table
// holds, for every state and every sequence of four keys, the frames completed
// and the state reached after each of the first one to four pictures, so that
// the walk accounts for a run of up to four pictures with one lookup instead of
// four dependent steps.
#ifndef PARSEQVM_ACCOUNTING_RUN_TABLE_H
#define PARSEQVM_ACCOUNTING_RUN_TABLE_H

#include <array>
#include <cstdint>

#include "framemap/picture_run.h"

namespace parseqvm {

// What one step leads to.
struct StepResult {
  std::uint32_t state = 0;
  std::uint32_t frames = 0;  // frames completed on the way
};

template <std::uint32_t kStates, std::uint32_t kKeyBits>
class RunTable {
 public:
  // Picture i's key sits in bits 2i and up of a run's keys, as its class
  // does in the run's classes.
  static constexpr std::uint32_t kKeyStride = 2;
  static constexpr std::uint32_t kKeyMask = (1u << kKeyBits) - 1;
  static constexpr std::uint32_t kKeys =
      1u << (PictureRun::kMaxPictures * kKeyStride);
  // The bits of a run's classes that are keys.
  static constexpr std::uint32_t kKeyBitsOfClasses = kKeyMask * 0x55u;
  static constexpr std::uint32_t kIndexes = kStates * kKeys;

  // A state as the table addresses it, its row: state * kKeys. A row plus
  // a sequence of keys is the index of an entry. An entry holds the row of
  // the state reached and, in bits 0-3, the frames completed (at most
  // eight), so that the next index is one mask away from the entry.
  static constexpr std::uint32_t row_of(std::uint32_t state) {
    return state * kKeys;
  }
  static constexpr std::uint32_t state_of(std::uint32_t index) {
    return index / kKeys;
  }
  // The index for a run of these classes in the state of `row`.
  static constexpr std::uint32_t index_of(std::uint32_t row,
                                          std::uint32_t classes) {
    return row | (classes & kKeyBitsOfClasses);
  }
  static constexpr std::uint32_t keys_of(std::uint32_t index) {
    return index & (kKeys - 1);
  }

  struct Effect {
    std::uint32_t row = 0;
    std::uint32_t frames = 0;
  };

  // `step(state, key)` is the procedure's step for one picture. It must
  // complete at most two frames and reach a state below kStates.
  template <typename Step>
  constexpr explicit RunTable(Step step) {
    for (std::uint32_t state = 0; state < kStates; ++state) {
      for (std::uint32_t keys = 0; keys < kKeys; ++keys) {
        StepResult reached{state, 0};
        for (std::uint32_t i = 0; i < PictureRun::kMaxPictures; ++i) {
          const StepResult next =
              step(reached.state, (keys >> (kKeyStride * i)) & kKeyMask);
          reached = {next.state, reached.frames + next.frames};
          entries_[i][index_of(row_of(state), keys)] =
              static_cast<std::uint16_t>(row_of(reached.state) |
                                         reached.frames);
        }
      }
    }
  }

  // The effect of the first `count` (1 to 4) pictures of the entry's keys,
  // starting in the entry's state.
  constexpr Effect after(std::uint32_t index, std::uint32_t count) const {
    const std::uint32_t entry = entries_[count - 1][index];
    return {entry & ~kFrameMask, entry & kFrameMask};
  }

 private:
  static constexpr std::uint32_t kFrameMask = 0xF;
  static_assert(kKeys > kFrameMask, "rows must leave bits 0-3 to frames");
  static_assert(kIndexes <= 0x10000, "rows must fit an entry");

  std::array<std::array<std::uint16_t, kIndexes>, PictureRun::kMaxPictures>
      entries_{};
};

}  // namespace parseqvm

#endif
