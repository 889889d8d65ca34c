// The walk's fast paths (four plain pictures at once, single plain entries,
// numbers read within a chunk) against the rules: random entry lists in
// many spellings, read at every chunk size from 2 bytes up, must give
// exactly what the full-table model gives for the pictures they hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "framemap/entry_walk.h"
#include "framemap/input_stream.h"
#include "framemap/plain_pictures.h"
#include "full_table_model.h"
#include "collected_marks.h"
#include "memory_byte_source.h"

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
    if (chance(20)) text_ += 'x';
    model_.add_picture(pictures_++, flag);
    separator();
  }
  void group_header(std::int32_t id_first, std::int32_t id_second,
                    std::uint32_t flag) {
    text_ += "7";
    separator();
    text_ += std::to_string(random_() % 100000);
    separator();
    if (chance(5)) text_ += "0x";
    text_ += hex(random_() % 0x1000000);
    separator();
    text_ += std::to_string(id_first);
    separator();
    text_ += std::to_string(id_second);
    separator();
    if (id_first != last_first_ || id_second != last_second_) {
      expected_.marks.push_back(
          {id_first, id_second,
           static_cast<std::uint32_t>(model_.frames_so_far())});
      last_first_ = id_first;
      last_second_ = id_second;
    }
    picture(flag, std::to_string(flag));
  }
  void separator() {
    static const char* kSeparators[] = {"\n",   "\n", "\n",   " ",
                                        "\r\n", "\t", "\n\n", " \r\n "};
    text_ += kSeparators[random_() % std::size(kSeparators)];
  }
  bool chance(unsigned one_in) { return random_() % one_in == 0; }

  std::string finish(bool end_value) {
    if (end_value) text_ += "9\n";
    expected_.picture_count = pictures_;
    expected_.frame_count =
        static_cast<std::uint32_t>(model_.finish(pictures_));
    return text_;
  }
  const Expected& expected() const { return expected_; }

 private:
  static std::string hex(std::uint32_t value) {
    static const char kDigits[] = "0123456789ABCDEFabcdef";
    std::string digits;
    do {
      digits.insert(digits.begin(), kDigits[value % 16]);
      value /= 16;
    } while (value != 0);
    return digits;
  }

  std::mt19937& random_;
  parseqvm_tests::FullTableModel model_;
  std::string text_;
  Expected expected_;
  std::uint32_t pictures_ = 0;
  std::int32_t last_first_ = 0;
  std::int32_t last_second_ = 0;
};

std::string random_list(std::mt19937& random, int field_operation,
                        Expected& expected) {
  ListBuilder list(random, field_operation);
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

TEST(FastPaths, GiveWhatTheRulesGiveAtEveryChunkSize) {
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    const int field_operation = round % 3;
    Expected expected;
    const std::string text = random_list(random, field_operation, expected);
    for (const std::size_t capacity : {2u, 3u, 5u, 8u, 9u, 17u, 64u, 4096u}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", capacity " +
                   std::to_string(capacity));
      MemoryByteSource source(text, capacity);
      std::vector<unsigned char> buffer(capacity + 1);
      InputStream in(source, buffer.data(), capacity);
      CollectedMarks marks;
      const WalkResult result =
          walk_entries(in, marks, field_operation_from(field_operation));
      ASSERT_TRUE(result.ok);
      EXPECT_EQ(result.picture_count, expected.picture_count);
      EXPECT_EQ(result.frame_count, expected.frame_count);
      ASSERT_EQ(marks.marks.size(), expected.marks.size());
      for (std::size_t i = 0; i < marks.marks.size(); ++i) {
        EXPECT_EQ(marks.marks[i].id_first, expected.marks[i].id_first);
        EXPECT_EQ(marks.marks[i].id_second, expected.marks[i].id_second);
        EXPECT_EQ(marks.marks[i].start_frame, expected.marks[i].start_frame);
      }
    }
  }
}

// The word-wide recognizer against its definition, one byte at a time:
// every value in every position of an otherwise matching word.
TEST(FastPaths, FourPlainPicturesMatchesExactlyItsShape) {
  const auto plain_flag = [](int b) {
    return b >= '0' && b <= '8' && b != '7';
  };
  for (int position = 0; position < 8; ++position) {
    for (int value = 0; value < 256; ++value) {
      unsigned char word[8] = {'\n', '2', '\n', '3', '\n', '0', '\n', '1'};
      word[position] = static_cast<unsigned char>(value);
      const bool expected =
          position % 2 == 0 ? value == '\n' : plain_flag(value);
      std::uint64_t flags = 0;
      ASSERT_EQ(four_plain_pictures(word, flags), expected)
          << "byte " << value << " at " << position;
      if (expected) {
        for (int i = 0; i < 4; ++i) {
          EXPECT_EQ((flags >> (16 * i)) & 0xF,
                    static_cast<std::uint64_t>(word[2 * i + 1] - '0'));
        }
      }
    }
  }
}

}  // namespace
}  // namespace parseqvm
