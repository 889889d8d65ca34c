// Both procedures step from picture to picture as a small state machine: a
// state of at most five bits, and per picture a key of a bit or two taken
// from its class. A run table holds, for every state and every sequence of
// four keys, the frames completed and the state reached after each of the
// first one to four pictures, so that the walk accounts for a run of up to
// four pictures with one lookup instead of four dependent steps.
#ifndef PARSEQVM_ACCOUNTING_RUN_TABLE_H
#define PARSEQVM_ACCOUNTING_RUN_TABLE_H

#include <array>
#include <cstdint>

#include "accounting/picture_run.h"

namespace parseqvm {

// What one step, or a run of steps, leads to.
struct StepResult {
  std::uint32_t state = 0;
  std::uint32_t frames = 0;  // frames completed on the way
};

template <std::uint32_t kStates, std::uint32_t kKeyBits>
class RunTable {
 public:
  static constexpr std::uint32_t kKeys =
      1u << (PictureRun::kMaxPictures * kKeyBits);

  // `step(state, key)` is the procedure's step for one picture. It must
  // complete at most two frames and reach a state below 32.
  template <typename Step>
  constexpr explicit RunTable(Step step) {
    for (std::uint32_t state = 0; state < kStates; ++state) {
      for (std::uint32_t keys = 0; keys < kKeys; ++keys) {
        StepResult reached{state, 0};
        std::uint64_t entry = 0;
        for (std::uint32_t i = 0; i < PictureRun::kMaxPictures; ++i) {
          const StepResult next =
              step(reached.state, (keys >> (kKeyBits * i)) & kKeyMask);
          reached = {next.state, reached.frames + next.frames};
          entry |= std::uint64_t{reached.frames | reached.state << kStateShift}
                   << (kPrefixBits * i);
        }
        entries_[state * kKeys + keys] = entry;
      }
    }
  }

  // The result of the first `count` (1 to 4) pictures of `keys`, the key
  // of picture i in bits kKeyBits * i and up, starting in `state`.
  constexpr StepResult after(std::uint32_t state, std::uint32_t keys,
                             std::uint32_t count) const {
    const std::uint64_t prefix =
        entries_[state * kKeys + (keys & (kKeys - 1))] >>
        (kPrefixBits * (count - 1));
    return {static_cast<std::uint32_t>(prefix >> kStateShift) & 0x1Fu,
            static_cast<std::uint32_t>(prefix) & 0xFu};
  }

 private:
  static constexpr std::uint32_t kKeyMask = (1u << kKeyBits) - 1;
  // Per prefix: the frames so far (at most eight) in four bits, then the
  // state in five.
  static constexpr std::uint32_t kStateShift = 4;
  static constexpr std::uint32_t kPrefixBits = 9;

  std::array<std::uint64_t, kStates * kKeys> entries_{};
};

}  // namespace parseqvm

#endif
