// The two frame-accounting procedures against the full-table model: the
// small window of the frame table must give exactly what keeping every
// frame gives, for every length and under every operation, whether the
// pictures come one at a time or in runs of up to four.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "accounting/count_pictures.h"
#include "accounting/pair_fields.h"
#include "accounting/pairing_by_bits.h"
#include "accounting/run_table.h"
#include "testing/full_table_model.h"

namespace parseqvm {
namespace {

using parseqvm_tests::ModelOperation;
using parseqvm_tests::ModelResult;
using parseqvm_tests::run_model;

template <typename Accounting>
ModelResult run_procedure(Accounting& accounting,
                          const std::vector<std::uint32_t>& flags) {
  ModelResult result;
  accounting.start();
  for (std::uint32_t k = 0; k < flags.size(); ++k) {
    result.frames_before.push_back(
        static_cast<std::uint32_t>(accounting.frames_so_far()));
    accounting.add_picture(flags[k]);
  }
  result.frame_count = static_cast<std::uint32_t>(
      accounting.finish(static_cast<std::uint32_t>(flags.size())));
  return result;
}

// The same in runs of random length from 1 to 4. frames_so_far() can only
// be asked between runs; within a run the model's figure stands in.
template <typename Accounting>
ModelResult run_procedure_in_runs(Accounting& accounting,
                                  const std::vector<std::uint32_t>& flags,
                                  const ModelResult& model,
                                  std::mt19937& random) {
  ModelResult result;
  accounting.start();
  std::uint32_t k = 0;
  while (k < flags.size()) {
    PictureRun run;
    run.count = std::min<std::uint32_t>(
        1 + static_cast<std::uint32_t>(random() % PictureRun::kMaxPictures),
        static_cast<std::uint32_t>(flags.size()) - k);
    // Bits past the run's pictures hold junk, which must not matter.
    run.classes =
        static_cast<std::uint32_t>(random()) & ~((1u << (2 * run.count)) - 1);
    for (std::uint32_t i = 0; i < run.count; ++i) {
      run.classes |= PictureClass::placed(PictureClass::of(flags[k + i]), i);
    }
    result.frames_before.push_back(
        static_cast<std::uint32_t>(accounting.frames_so_far()));
    for (std::uint32_t i = 1; i < run.count; ++i) {
      result.frames_before.push_back(model.frames_before[k + i]);
    }
    accounting.add_run(run);
    k += run.count;
  }
  result.frame_count = static_cast<std::uint32_t>(
      accounting.finish(static_cast<std::uint32_t>(flags.size())));
  return result;
}

// The same in blocks of random length from 1 to PictureBlock's most, as
// the scan hands them on, each with its repeating pictures' field orders.
template <typename Accounting>
ModelResult run_procedure_in_blocks(Accounting& accounting,
                                    const std::vector<std::uint32_t>& flags,
                                    const ModelResult& model,
                                    std::mt19937& random) {
  ModelResult result;
  accounting.start();
  std::uint32_t k = 0;
  while (k < flags.size()) {
    PictureBlock block;
    block.count = std::min<std::uint32_t>(
        1 + static_cast<std::uint32_t>(random() % PictureBlock::kMaxPictures),
        static_cast<std::uint32_t>(flags.size()) - k);
    for (std::uint32_t i = 0; i < block.count; ++i) {
      const std::uint32_t flag = flags[k + i];
      block.repeat_first_field |= std::uint64_t{repeat_first_field(flag)} << i;
      block.top_field_first |= std::uint64_t{top_field_first(flag)} << i;
      if (repeat_first_field(flag)) {
        block.repeat_tops |= std::uint64_t{top_field_first(flag)}
                             << block.repeats;
        ++block.repeats;
      }
    }
    result.frames_before.push_back(
        static_cast<std::uint32_t>(accounting.frames_so_far()));
    for (std::uint32_t i = 1; i < block.count; ++i) {
      result.frames_before.push_back(model.frames_before[k + i]);
    }
    accounting.add_block(block);
    k += block.count;
  }
  result.frame_count = static_cast<std::uint32_t>(
      accounting.finish(static_cast<std::uint32_t>(flags.size())));
  return result;
}

// How the pictures reach the procedure.
enum class Feed { kPictures, kRuns, kBlocks };
constexpr Feed kFeeds[] = {Feed::kPictures, Feed::kRuns, Feed::kBlocks};

// Through add_picture, add_run or add_block; `split` draws the lengths.
ModelResult run_library(ModelOperation operation,
                        const std::vector<std::uint32_t>& flags, Feed feed,
                        std::mt19937& split) {
  const auto run = [&](auto& accounting) {
    switch (feed) {
      case Feed::kPictures:
        break;
      case Feed::kRuns:
        return run_procedure_in_runs(accounting, flags,
                                     run_model(operation, flags), split);
      case Feed::kBlocks:
        return run_procedure_in_blocks(accounting, flags,
                                       run_model(operation, flags), split);
    }
    return run_procedure(accounting, flags);
  };
  FrameTable table;
  if (operation == ModelOperation::kCount) {
    CountPictures counting(table);
    return run(counting);
  }
  PairFields pairing(table, operation == ModelOperation::kShift
                                ? PairFields::EndShift::kShiftFields
                                : PairFields::EndShift::kNone);
  return run(pairing);
}

// Flag sequences with the runs that real files have (cadences, long plain
// or repeated runs) and arbitrary values, so that every combination of
// pending field, balance and tail shape comes up.
std::vector<std::uint32_t> random_flags(std::mt19937& random, std::size_t n) {
  static const std::uint32_t kCadence[] = {2, 3, 0, 1};
  static const std::uint32_t kValues[] = {0, 1, 2, 3, 4, 5, 7, 9, 0xFFFFFFFFu};
  std::vector<std::uint32_t> flags;
  std::uniform_int_distribution<int> style(0, 3);
  std::uniform_int_distribution<int> run_length(1, 12);
  std::uniform_int_distribution<int> small(0, 3);
  std::uniform_int_distribution<std::size_t> any(0, std::size(kValues) - 1);
  while (flags.size() < n) {
    const int kind = style(random);
    const int length = run_length(random);
    const std::uint32_t fixed = static_cast<std::uint32_t>(small(random));
    for (int i = 0; i < length && flags.size() < n; ++i) {
      switch (kind) {
        case 0:  // film cadence
          flags.push_back(kCadence[i % 4]);
          break;
        case 1:  // a run of one flag
          flags.push_back(fixed);
          break;
        case 2:
          flags.push_back(static_cast<std::uint32_t>(small(random)));
          break;
        default:
          flags.push_back(kValues[any(random)]);
          break;
      }
    }
  }
  return flags;
}

TEST(FrameWindow, MatchesTheFullTableOnRandomSequences) {
  std::mt19937 random(20261222);
  for (const ModelOperation operation :
       {ModelOperation::kPair, ModelOperation::kShift,
        ModelOperation::kCount}) {
    for (std::size_t n = 0; n <= 300; ++n) {
      for (int repeat = 0; repeat < 20; ++repeat) {
        const std::vector<std::uint32_t> flags = random_flags(random, n);
        const ModelResult expected = run_model(operation, flags);
        for (const Feed feed : kFeeds) {
          const ModelResult actual =
              run_library(operation, flags, feed, random);
          ASSERT_EQ(actual.frames_before, expected.frames_before)
              << "operation " << static_cast<int>(operation) << ", length " << n
              << ", feed " << static_cast<int>(feed);
          ASSERT_EQ(actual.frame_count, expected.frame_count)
              << "operation " << static_cast<int>(operation) << ", length " << n
              << ", feed " << static_cast<int>(feed);
        }
      }
    }
  }
}

// Every flag sequence of up to eight pictures over the four basic values:
// the tails that the trim and the shift see are all covered exhaustively.
TEST(FrameWindow, MatchesTheFullTableOnEveryShortSequence) {
  for (const ModelOperation operation :
       {ModelOperation::kPair, ModelOperation::kShift,
        ModelOperation::kCount}) {
    for (std::size_t n = 0; n <= 8; ++n) {
      std::vector<std::uint32_t> flags(n, 0);
      for (std::uint32_t code = 0; code < (1u << (2 * n)); ++code) {
        for (std::size_t i = 0; i < n; ++i) flags[i] = (code >> (2 * i)) & 3u;
        const ModelResult expected = run_model(operation, flags);
        std::mt19937 split(code);
        for (const Feed feed : kFeeds) {
          const ModelResult actual = run_library(operation, flags, feed, split);
          ASSERT_EQ(actual.frame_count, expected.frame_count);
          ASSERT_EQ(actual.frames_before, expected.frames_before);
        }
      }
    }
  }
}

// Every entry of a run table, for every state and every sequence of classes
// (the bits that the table masks away included), must be what stepping the
// plain rules picture by picture gives.
template <typename Rules>
void expect_run_table_steps_as_the_rules() {
  using Table = RunTable<Rules>;
  const Table& table = kRunTable<Rules>;
  for (std::uint32_t number = 0; number < Rules::kStates; ++number) {
    for (std::uint32_t classes = 0; classes < Table::kClassSequences;
         ++classes) {
      typename Rules::State state = Rules::numbered(number);
      std::uint32_t frames = 0;
      for (std::uint32_t count = 1; count <= PictureRun::kMaxPictures;
           ++count) {
        const auto step =
            Rules::step(state, count, PictureClass::at(classes, count - 1));
        state = step.state;
        frames += step.frames;
        const typename Table::Effect effect =
            table.after(Table::index_of(Table::row_of(number), classes), count);
        ASSERT_EQ(effect.row, Table::row_of(Rules::number_of(state)))
            << "state " << number << ", classes " << classes << ", count "
            << count;
        ASSERT_EQ(effect.frames, frames) << "state " << number << ", classes "
                                         << classes << ", count " << count;
      }
    }
  }
}

// The third fields of every sequence of up to twelve pictures that repeat
// their first field, from every pending field, as the plain pairing step
// leaves them picture by picture.
TEST(PairingByBits, PairsThirdFieldsAsThePlainRules) {
  using pairing::PendingField;
  for (const PendingField pending :
       {PendingField::kNone, PendingField::kTop, PendingField::kBottom}) {
    for (std::uint32_t repeats = 0; repeats <= 12; ++repeats) {
      for (std::uint64_t tops = 0; tops < (std::uint64_t{1} << repeats);
           ++tops) {
        pairing::State state{pairing::FirstOrder::kTopFirst, pending};
        std::uint32_t frames = 0;
        for (std::uint32_t i = 0; i < repeats; ++i) {
          const std::uint32_t picture_class =
              PictureClass::kRepeatFirstField |
              ((tops >> i & 1u) != 0 ? PictureClass::kTopFieldFirst : 0u);
          const pairing::Step step =
              pairing::pair_picture(state, i + 1, picture_class);
          frames += step.frames - 1;  // the first two fields' frame aside
          state = step.state;
        }
        // Bits past the pictures must not matter.
        const pairing::ThirdFields third = pairing::third_fields(
            pending, tops | ~std::uint64_t{0} << repeats, repeats);
        ASSERT_EQ(third.frames, frames) << "tops " << tops << ", " << repeats;
        ASSERT_EQ(third.pending, state.pending)
            << "tops " << tops << ", " << repeats;
      }
    }
  }
}

TEST(RunTables, StepAsThePlainRules) {
  expect_run_table_steps_as_the_rules<pairing::Rules>();
  expect_run_table_steps_as_the_rules<counting::Rules>();
}

}  // namespace
}  // namespace parseqvm
