// The walk's fast steps (blocks of plain pictures, group headers and numbers
// read within a chunk) against the rules: random entry lists in many
// spellings, read at every chunk size from 2 bytes up with each kernel set
// the build has, must give exactly what the full-table model gives for the
// pictures they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framemap/entry_walk.h"
#include "framemap/input_stream.h"
#include "kernels/block_classes.h"
#include "kernels/selection.h"
#include "testing/collected_marks.h"
#include "testing/full_table_model.h"
#include "testing/memory_byte_source.h"
#include "tests/kernel_set_param.h"

namespace parseqvm {
namespace {

using parseqvm_tests::CollectedMarks;
using parseqvm_tests::MemoryByteSource;

struct Expected {
  std::vector<SegmentMark> marks;
  std::uint32_t picture_count = 0;
  std::uint32_t frame_count = 0;
};

// An entry list and what it must give, built side by side.
class ListBuilder {
 public:
  ListBuilder(std::mt19937& random, int field_operation)
      : random_(random),
        model_(parseqvm_tests::model_operation(field_operation)) {
    model_.start();
  }

  void picture(std::uint32_t flag, const std::string& spelling) {
    text_ += spelling;
    model_.add_picture(pictures_++, flag);
    if (chance(20)) {
      text_ += 'x';
      // After the x the next number may follow directly.
      if (chance(3)) return;
    }
    separator();
  }
  void group_header(std::int32_t id_first, std::int32_t id_second,
                    std::uint32_t flag) {
    text_ += "7";
    separator();
    // The group number and the position count only by their extent: long
    // runs of digits, either case, the occasional sign or prefix.
    if (chance(10)) text_ += "+";
    text_ += random_digits("0123456789", 1 + random_() % 12);
    separator();
    if (chance(5)) text_ += "0x";
    text_ += random_digits("0123456789ABCDEFabcdef", 1 + random_() % 11);
    separator();
    text_ += decimal_spelling(id_first);
    separator();
    text_ += decimal_spelling(id_second);
    separator();
    const IdentifierPair ids{id_first, id_second};
    if (ids != last_ids_) {
      expected_.marks.push_back(
          {ids, static_cast<std::uint32_t>(model_.frames_so_far())});
      last_ids_ = ids;
    }
    picture(flag, decimal_spelling(static_cast<std::int32_t>(flag)));
  }
  // Mostly LF, as in real files, makes long runs of plain entries for the
  // block scanners; otherwise any whitespace.
  void separator() {
    static const char* kSeparators[] = {"\n", "\n",   "\n", " ",      "\r\n",
                                        "\t", "\n\n", "\r", " \r\n ", "\v\f"};
    if (mostly_lf_ && !chance(30)) {
      text_ += '\n';
      return;
    }
    text_ += kSeparators[random_() % std::size(kSeparators)];
  }
  void set_mostly_lf(bool mostly_lf) { mostly_lf_ = mostly_lf; }
  bool chance(unsigned one_in) { return random_() % one_in == 0; }

  std::string finish(bool end_value) {
    if (end_value) text_ += "9\n";
    // A byte 0x1A ends the input; what follows is never read.
    if (chance(10))
      text_ +=
          "\x1A"
          "2 2 7 1 1 1 1 2";
    expected_.picture_count = pictures_;
    expected_.frame_count =
        static_cast<std::uint32_t>(model_.finish(pictures_));
    return text_;
  }
  const Expected& expected() const { return expected_; }

 private:
  std::string random_digits(const std::string& digits, std::size_t n) {
    std::string text;
    while (text.size() < n) text += digits[random_() % digits.size()];
    return text;
  }
  // The value as written, or with leading zeros past eight digits, or
  // plus 2^32 (which reads as the same value), or with a plus sign.
  std::string decimal_spelling(std::int32_t value) {
    const std::string plain = std::to_string(value);
    if (value < 0) return plain;
    switch (random_() % 8) {
      case 0:
        return std::string(1 + random_() % 9, '0') + plain;
      case 1:
        return std::to_string(std::uint64_t{4294967296u} +
                              static_cast<std::uint64_t>(value));
      case 2:
        return "+" + plain;
      default:
        return plain;
    }
  }

  std::mt19937& random_;
  parseqvm_tests::FullTableModel model_;
  std::string text_;
  Expected expected_;
  std::uint32_t pictures_ = 0;
  IdentifierPair last_ids_;
  bool mostly_lf_ = false;
};

std::string random_list(std::mt19937& random, int field_operation,
                        Expected& expected) {
  ListBuilder list(random, field_operation);
  list.set_mostly_lf(list.chance(2));
  static const std::uint32_t kPlain[] = {0, 1, 2, 3, 4, 5, 6, 8};
  const int entries = static_cast<int>(random() % 200);
  std::int32_t id_first = 1;
  std::int32_t id_second = 1;
  for (int i = 0; i < entries; ++i) {
    const std::uint32_t flag = kPlain[random() % std::size(kPlain)];
    if (list.chance(12)) {
      if (list.chance(3)) ++id_second;
      if (list.chance(9)) id_first = -id_first;
      list.group_header(id_first, id_second, flag);
    } else if (list.chance(15)) {
      // The same flag spelt with a sign or leading zeros.
      list.picture(flag, (list.chance(2) ? "+" : "00") + std::to_string(flag));
    } else {
      list.picture(flag, std::to_string(flag));
    }
  }
  std::string text = list.finish(list.chance(2) == false);
  expected = list.expected();
  return text;
}

using FastPathTest = KernelSetParam;

TEST_P(FastPathTest, GivesWhatTheRulesGiveAtEveryChunkSize) {
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    const int field_operation = round % 3;
    Expected expected;
    const std::string text = random_list(random, field_operation, expected);
    for (const std::size_t capacity : {2u, 3u, 5u, 8u, 9u, 17u, 64u, 4096u}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", capacity " +
                   std::to_string(capacity));
      MemoryByteSource source(text, capacity);
      std::vector<unsigned char> buffer(InputStream::buffer_bytes(capacity));
      InputStream in(source, buffer.data(), capacity);
      CollectedMarks marks;
      WalkOptions options;
      options.kernels = &kernels();
      const WalkResult result = walk_entries(
          in, marks, field_operation_from(field_operation), options);
      ASSERT_TRUE(result.ok());
      EXPECT_EQ(result.picture_count, expected.picture_count);
      EXPECT_EQ(result.frame_count, expected.frame_count);
      ASSERT_EQ(marks.marks.size(), expected.marks.size());
      for (std::size_t i = 0; i < marks.marks.size(); ++i) {
        EXPECT_EQ(marks.marks[i].ids, expected.marks[i].ids);
        EXPECT_EQ(marks.marks[i].start_frame, expected.marks[i].start_frame);
      }
    }
  }
}

// An entry list written entry by entry, one a line, with what it must give.
class ExactList {
 public:
  explicit ExactList(int field_operation)
      : model_(parseqvm_tests::model_operation(field_operation)) {
    model_.start();
  }
  void picture(std::uint32_t flag, const std::string& spelling) {
    text_ += spelling + "\n";
    model_.add_picture(expected_.picture_count++, flag);
  }
  // A header of group fields `fields` (group number, position and pair as
  // spelt) whose pair is id_first, id_second.
  void group_header(const std::string& fields, std::int32_t id_first,
                    std::int32_t id_second, std::uint32_t flag,
                    const std::string& flag_spelling) {
    text_ += "7 " + fields + " ";
    if (id_first != last_first_ || id_second != last_second_) {
      expected_.marks.push_back(
          {{id_first, id_second},
           static_cast<std::uint32_t>(model_.frames_so_far())});
      last_first_ = id_first;
      last_second_ = id_second;
    }
    picture(flag, flag_spelling);
  }
  void text(const std::string& bytes) { text_ += bytes; }
  std::size_t size() const { return text_.size(); }
  std::string finish() {
    text_ += "9\n";
    expected_.frame_count = model_.finish(expected_.picture_count);
    return text_;
  }
  const Expected& expected() const { return expected_; }

 private:
  parseqvm_tests::FullTableModel model_;
  std::string text_;
  Expected expected_;
  std::int32_t last_first_ = 0;
  std::int32_t last_second_ = 0;
};

// What ends a run of plain pictures within a block: group headers that
// keep the pair (spelt alike or otherwise), change it, or bring a first
// flag that is no plain one, and numbers of several digits or a sign.
void add_construct(int which, ExactList& list) {
  switch (which) {
    case 0:
      list.group_header("5 2A 1 1", 1, 1, 3, "3");
      break;
    case 1:
      list.group_header("5 2A 4 1", 4, 1, 3, "3");
      break;
    case 2:
      list.group_header("5 2A 01 1", 1, 1, 1, "1x");
      break;
    case 3:
      list.group_header("5 2A 4 1", 4, 1, 12, "0012");
      break;
    case 4:
      list.picture(3, "0003");
      list.picture(2, "+2");
      break;
    default:
      list.group_header("5 2A 4 1", 4, 1, 2, "2");
      list.group_header("6 2B 4 2", 4, 2, 1, "1");
      break;
  }
}
constexpr int kConstructs = 6;

// Each construct after every length of plain pictures, so that it starts
// at every byte of a block and of a chunk: read whole, in chunks of every
// size around it, and from a source whose reads return fewer bytes than
// the reader asks for.
TEST_P(FastPathTest, TakesEveryConstructAtEveryOffset) {
  constexpr std::size_t kWhole = 4096;
  for (int which = 0; which < kConstructs; ++which) {
    for (std::size_t filler = 0; filler <= 2 * kBlockBytes + 2; ++filler) {
      ExactList list(static_cast<int>(filler % 3));
      list.group_header("0 0 1 1", 1, 1, 2, "2");
      if (filler % 2 == 1) list.text(" ");
      for (std::size_t i = 0; i < filler / 2; ++i)
        list.picture(i % 4, std::to_string(i % 4));
      const std::size_t at = list.size();
      add_construct(which, list);
      for (std::uint32_t i = 0; i < 40; ++i)
        list.picture(i % 4, std::to_string(i % 4));
      const std::string text = list.finish();
      // Chunks that end at every byte from just before the construct to past
      // it, and a few short reads from the start.
      std::vector<std::size_t> reads = {1, 2, 3, 5, 7};
      for (std::size_t read = at < 3 ? 8 : at - 3; read <= at + 20; ++read) {
        reads.push_back(read);
      }
      for (const std::size_t read : reads) {
        for (const std::size_t capacity :
             {std::max<std::size_t>(read, 2), kWhole}) {
          SCOPED_TRACE(testing::Message()
                       << "construct " << which << " at " << at << ", reads of "
                       << read << " into " << capacity);
          MemoryByteSource source(text, read);
          std::vector<unsigned char> buffer(
              InputStream::buffer_bytes(capacity));
          InputStream in(source, buffer.data(), capacity);
          CollectedMarks marks;
          WalkOptions options;
          options.kernels = &kernels();
          const WalkResult result = walk_entries(
              in, marks, field_operation_from(static_cast<int>(filler % 3)),
              options);
          ASSERT_TRUE(result.ok());
          ASSERT_EQ(result.picture_count, list.expected().picture_count);
          ASSERT_EQ(result.frame_count, list.expected().frame_count);
          ASSERT_EQ(marks.marks.size(), list.expected().marks.size());
          for (std::size_t i = 0; i < marks.marks.size(); ++i) {
            ASSERT_EQ(marks.marks[i].ids, list.expected().marks[i].ids);
            ASSERT_EQ(marks.marks[i].start_frame,
                      list.expected().marks[i].start_frame);
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Walk, FastPathTest,
                         testing::ValuesIn(KernelSetParam::every_built_set()),
                         KernelSetParam::name_of);

}  // namespace
}  // namespace parseqvm
