// The rules of picture counting with balance correction: each picture
// yields one frame of its own two fields, except that when the pictures
// without repeat_first_field lead those with it by the limit the picture
// yields none, and when those with it lead by the limit it yields two. Each
// such correction clears the balance. The limit is 3 until the call's first
// correction and 5 from then on.
#ifndef PARSEQVM_ACCOUNTING_COUNTING_RULES_H
#define PARSEQVM_ACCOUNTING_COUNTING_RULES_H

#include <cstdint>

#include "accounting/picture_step.h"
#include "format/picture_flag.h"

namespace parseqvm {

namespace counting {

inline constexpr std::int32_t kFirstLimit = 3;
inline constexpr std::int32_t kLaterLimit = 5;

struct State {
  // Pictures without repeat_first_field minus those with it, since the
  // start or the last correction. Between steps it lies strictly within
  // the limit.
  std::int32_t balance = 0;
  bool correction_made = false;
};

using Step = PictureStep<State>;

constexpr std::int32_t limit_of(State state) {
  return state.correction_made ? kLaterLimit : kFirstLimit;
}

// The counting step of picture k. One limit, taken before the step, serves
// both of its tests.
constexpr Step count_picture(State state, std::uint32_t k,
                             std::uint32_t picture_class) {
  const std::int32_t limit = limit_of(state);
  const std::int32_t balance =
      state.balance +
      (PictureClass::repeats_first_field(picture_class) ? -1 : 1);
  Step step{{balance, state.correction_made}};
  if (balance == limit) {  // dropped: a correction, and no frame
    step.state = {0, true};
    return step;
  }
  step.complete({k, k});
  if (balance == -limit) {  // repeated: a correction, and a second frame
    step.state = {0, true};
    step.complete({k, k});
  }
  return step;
}

// The counting rules as the run tables step them (see RunProcedure). The
// states that a call reaches are its balances strictly within the limit,
// numbered in order: -2 to 2 before the first correction as 0 to 4, then
// -4 to 4 after it as 5 to 13.
struct Rules {
  using State = counting::State;
  static constexpr std::int32_t kFirstBalances = 2 * kFirstLimit - 1;
  static constexpr std::int32_t kLaterBalances = 2 * kLaterLimit - 1;
  static constexpr std::uint32_t kStates =
      static_cast<std::uint32_t>(kFirstBalances + kLaterBalances);
  static constexpr std::uint32_t kClassBits = PictureClass::kRepeatFirstField;

  static constexpr std::uint32_t number_of(State state) {
    const std::int32_t number =
        state.correction_made ? kFirstBalances + state.balance + kLaterLimit - 1
                              : state.balance + kFirstLimit - 1;
    return static_cast<std::uint32_t>(number);
  }
  static constexpr State numbered(std::uint32_t number) {
    const std::int32_t n = static_cast<std::int32_t>(number);
    if (n < kFirstBalances) return {n - (kFirstLimit - 1), false};
    return {n - kFirstBalances - (kLaterLimit - 1), true};
  }
  static constexpr Step step(State state, std::uint32_t k,
                             std::uint32_t picture_class) {
    return count_picture(state, k, picture_class);
  }
};

}  // namespace counting

}  // namespace parseqvm

#endif
