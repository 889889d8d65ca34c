// A procedure's rules step from picture to picture over a handful of states,
// and a picture's step reads a bit or two of its class. A run table holds,
// for every state and every sequence of classes that a run can bring, the
// frames completed and the state reached after each of the run's first one
// to four pictures, so that a run costs one lookup instead of four dependent
// steps. The table is generated at compile time by stepping the rules
// picture by picture; nothing in it is written by hand.
#ifndef PARSEQVM_ACCOUNTING_RUN_TABLE_H
#define PARSEQVM_ACCOUNTING_RUN_TABLE_H

#include <array>
#include <cstdint>

#include "accounting/picture_step.h"
#include "format/picture_flag.h"
#include "format/picture_run.h"

namespace parseqvm {

namespace run_table_detail {
// Not constexpr: reaching it while the table is generated stops the build.
inline void rules_leave_their_states() {}
}  // namespace run_table_detail

// `Rules` gives the procedure's State, its kStates reachable states with
// number_of and numbered between them, kClassBits (the class bits its step
// reads) and step(state, picture_number, picture_class).
template <typename Rules>
class RunTable {
 public:
  using State = typename Rules::State;

  // An entry is found by a row, one per state, and a run's classes with
  // the bits that the rules do not read cleared: the index is the row ORed
  // with those classes. This relies on the packed classes of a run filling
  // the low bits of its word, which PictureClass lays down.
  static constexpr std::uint32_t kClassMask =
      PictureClass::in_each(Rules::kClassBits, PictureRun::kMaxPictures);
  static constexpr std::uint32_t kClassSequences =
      1u << PictureClass::shift_of(PictureRun::kMaxPictures);
  static_assert((Rules::kClassBits & ~PictureClass::kMask) == 0,
                "the rules read class bits only");
  static_assert(PictureClass::in_each(PictureClass::kMask,
                                      PictureRun::kMaxPictures) ==
                    kClassSequences - 1,
                "a run's classes must fill the bits below a row");
  static constexpr std::uint32_t kIndexes = Rules::kStates * kClassSequences;

  static constexpr std::uint32_t row_of(std::uint32_t state_number) {
    return state_number * kClassSequences;
  }
  static constexpr std::uint32_t index_of(std::uint32_t row,
                                          std::uint32_t classes) {
    return row | (classes & kClassMask);
  }
  // What an index is made of.
  static constexpr std::uint32_t row_in(std::uint32_t index) {
    return index & ~(kClassSequences - 1);
  }
  static constexpr std::uint32_t classes_in(std::uint32_t index) {
    return index & (kClassSequences - 1);
  }
  static constexpr State state_at(std::uint32_t row) {
    return Rules::numbered(row / kClassSequences);
  }

  // An entry holds the row of the state reached and, in its low bits, the
  // frames completed, so that the next index is one mask away from it.
  struct Effect {
    std::uint32_t row = 0;
    std::uint32_t frames = 0;
  };

  constexpr RunTable() {
    for (std::uint32_t number = 0; number < Rules::kStates; ++number) {
      if (Rules::number_of(Rules::numbered(number)) != number) {
        run_table_detail::rules_leave_their_states();
      }
      for (std::uint32_t classes = 0; classes < kClassSequences; ++classes) {
        if ((classes & kClassMask) != classes) continue;  // never looked up
        State state = Rules::numbered(number);
        std::uint32_t frames = 0;
        for (std::uint32_t i = 0; i < PictureRun::kMaxPictures; ++i) {
          const auto step = Rules::step(state, i, PictureClass::at(classes, i));
          state = step.state;
          frames += step.frames;
          if (Rules::number_of(state) >= Rules::kStates) {
            run_table_detail::rules_leave_their_states();
          }
          entries_[i][index_of(row_of(number), classes)] =
              static_cast<std::uint16_t>(row_of(Rules::number_of(state)) |
                                         frames);
        }
      }
    }
  }

  // The effect of the first `count` (1 to kMaxPictures) pictures of the
  // index's classes, from the index's state.
  constexpr Effect after(std::uint32_t index, std::uint32_t count) const {
    const std::uint32_t entry = entries_[count - 1][index];
    return {entry & ~kFrameMask, entry & kFrameMask};
  }

 private:
  static constexpr std::uint32_t kFrameMask = 0xF;
  static_assert(PictureStep<State>::kMaxFrames * PictureRun::kMaxPictures <=
                    kFrameMask,
                "a run's frames must fit the low bits of an entry");
  static_assert(kClassSequences > kFrameMask,
                "rows must leave the low bits to frames");
  static_assert(kIndexes <= 0x10000, "rows must fit an entry");

  std::array<std::array<std::uint16_t, kIndexes>, PictureRun::kMaxPictures>
      entries_{};
};

// The run table of each procedure, built once at compile time.
template <typename Rules>
inline constexpr RunTable<Rules> kRunTable{};

}  // namespace parseqvm

#endif
