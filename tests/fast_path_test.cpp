// The walk's fast paths (up to four plain pictures at once, single plain
// entries, numbers read within a chunk) against the rules: random entry lists
// in many spellings, read at every chunk size from 2 bytes up, must give
// exactly what the full-table model gives for the pictures they hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framemap/digit_words.h"
#include "framemap/entry_walk.h"
#include "framemap/group_header.h"
#include "framemap/group_header_sse2.h"
#include "framemap/input_stream.h"
#include "framemap/plain_pictures.h"
#include "framemap/plain_pictures_sse2.h"
#include "testing/collected_marks.h"
#include "testing/full_table_model.h"
#include "testing/memory_byte_source.h"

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
    if (id_first != last_first_ || id_second != last_second_) {
      expected_.marks.push_back(
          {id_first, id_second,
           static_cast<std::uint32_t>(model_.frames_so_far())});
      last_first_ = id_first;
      last_second_ = id_second;
    }
    picture(flag, decimal_spelling(static_cast<std::int32_t>(flag)));
  }
  // Mostly LF, as in real files, makes long runs of plain entries for the
  // block scanners; otherwise any whitespace.
  void separator() {
    static const char* kSeparators[] = {"\n",   "\n", "\n",   " ",
                                        "\r\n", "\t", "\n\n", " \r\n "};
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
  std::int32_t last_first_ = 0;
  std::int32_t last_second_ = 0;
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

TEST(FastPaths, GiveWhatTheRulesGiveAtEveryChunkSize) {
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    const int field_operation = round % 3;
    Expected expected;
    const std::string text = random_list(random, field_operation, expected);
    for (const std::size_t capacity : {2u, 3u, 5u, 8u, 9u, 17u, 64u, 4096u}) {
      for (const PlainScan scan : {PlainScan::kPortable, PlainScan::kSse2}) {
        SCOPED_TRACE("round " + std::to_string(round) + ", capacity " +
                     std::to_string(capacity) + ", scan " +
                     std::to_string(static_cast<int>(scan)));
        MemoryByteSource source(text, capacity);
        std::vector<unsigned char> buffer(capacity + 1);
        InputStream in(source, buffer.data(), capacity);
        CollectedMarks marks;
        const WalkResult result = walk_entries(
            in, marks, field_operation_from(field_operation), {}, scan);
        ASSERT_TRUE(result.ok());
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
}

// The scanners against their definition, one entry at a time: every byte
// value in every position of an otherwise matching stretch, and random
// stretches over the bytes that matter.
PlainEntries plain_entries_bytewise(const unsigned char* p,
                                    std::uint32_t max_entries,
                                    bool space_before_digit) {
  const auto plain_flag = [](unsigned char b) {
    return b >= '0' && b <= '8' && b != '7';
  };
  PlainEntries entries;
  while (entries.count < max_entries) {
    const unsigned char* entry = p + 2 * entries.count;
    const bool separator =
        entry[0] == '\n' || (space_before_digit && entry[0] == ' ');
    if (!separator || !plain_flag(entry[1]) || is_digit(entry[2])) break;
    entries.classes |= picture_class(static_cast<std::uint32_t>(entry[1] - '0'))
                       << (2 * entries.count);
    ++entries.count;
  }
  entries.full = entries.count == max_entries && p[2 * max_entries] == '\n';
  return entries;
}

template <typename Scanner>
void expect_scanner_matches(const unsigned char* bytes,
                            const std::string& trace) {
  const PlainEntries expected = plain_entries_bytewise(
      bytes, Scanner::kEntries, Scanner::kSpaceBeforeDigit);
  const PlainEntries actual = Scanner::scan(bytes);
  ASSERT_EQ(actual.count, expected.count) << trace;
  ASSERT_EQ(actual.full, expected.full) << trace;
  const std::uint32_t used = static_cast<std::uint32_t>(
      (std::uint64_t{1} << (2 * expected.count)) - 1);
  ASSERT_EQ(actual.classes & used, expected.classes) << trace;
}

template <typename Scanner>
void check_scanner() {
  constexpr std::size_t kBytes = Scanner::kBytesRead;
  unsigned char matching[kBytes];
  static const char kFlags[] = "2301";
  for (std::size_t i = 0; i < kBytes; ++i) {
    matching[i] =
        i % 2 == 0 ? '\n' : static_cast<unsigned char>(kFlags[(i / 2) % 4]);
  }
  for (std::size_t position = 0; position < kBytes; ++position) {
    for (int value = 0; value < 256; ++value) {
      unsigned char bytes[kBytes];
      std::memcpy(bytes, matching, kBytes);
      bytes[position] = static_cast<unsigned char>(value);
      expect_scanner_matches<Scanner>(
          bytes,
          "byte " + std::to_string(value) + " at " + std::to_string(position));
    }
  }
  std::mt19937 random(11);
  static const char kAlphabet[] = "\n\n\n\n\n\n0123456789x  \r";
  for (int round = 0; round < 200000; ++round) {
    unsigned char bytes[kBytes];
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(
          kAlphabet[random() % (sizeof kAlphabet - 1)]);
    }
    expect_scanner_matches<Scanner>(bytes, "round " + std::to_string(round));
  }
}

TEST(FastPaths, WordScannerMatchesItsDefinition) {
  check_scanner<WordScanner>();
}

#if defined(PARSEQVM_HAVE_SSE2)
TEST(FastPaths, Sse2ScannerMatchesItsDefinition) {
  check_scanner<Sse2Scanner>();
}
#endif

// The word-wide digit scans against byte-wise definitions: every byte value
// in every position of a run of digits, and random words.
void expect_digit_words_match(const unsigned char* bytes,
                              const std::string& trace) {
  std::uint32_t decimal = 0;
  while (decimal < 8 && is_digit(bytes[decimal])) ++decimal;
  std::uint32_t hex = 0;
  while (hex < 8 && is_hex_digit(bytes[hex])) ++hex;
  ASSERT_EQ(leading_decimal_digits(bytes), decimal) << trace;
  ASSERT_EQ(leading_hex_digits(bytes), hex) << trace;
}

TEST(FastPaths, DigitWordsMatchTheByteDefinitions) {
  for (int position = 0; position < 8; ++position) {
    for (int value = 0; value < 256; ++value) {
      unsigned char bytes[8] = {'9', '8', '7', '6', '5', '4', '3', '2'};
      bytes[position] = static_cast<unsigned char>(value);
      expect_digit_words_match(bytes, "byte " + std::to_string(value) + " at " +
                                          std::to_string(position));
    }
  }
  std::mt19937 random(13);
  static const char kBytes[] = "0123456789999AaFfGg@` x";
  for (int round = 0; round < 200000; ++round) {
    unsigned char bytes[8];
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(kBytes[random() % (sizeof kBytes - 1)]);
    }
    expect_digit_words_match(bytes, "round " + std::to_string(round));
  }
}

#if defined(PARSEQVM_HAVE_SSE2)
// The SSE2 header reader against the portable one, header after header as
// a walk meets them: runs of headers with one layout, as in real files,
// broken by changed lengths, other whitespace, long numbers, signs,
// prefixes and stray bytes. Each header sits at a random distance from the
// chunk's end, so that some are too close to it for the window.
TEST(FastPaths, Sse2HeaderReaderGivesWhatThePortableOneGives) {
  std::mt19937 random(17);
  const auto digits = [&](const char* alphabet, std::size_t n) {
    std::string text;
    while (text.size() < n) text += alphabet[random() % std::strlen(alphabet)];
    return text;
  };
  const auto space = [&] {
    static const char* kSpaces[] = {" ", " ", " ", " ", "\t", "  ", "\r\n"};
    return std::string(kSpaces[random() % std::size(kSpaces)]);
  };
  Sse2HeaderReader reader;
  std::size_t lengths[4] = {7, 6, 1, 2};
  bool plain_spacing = true;
  for (int round = 0; round < 200000; ++round) {
    if (random() % 50 == 0) {
      for (std::size_t& length : lengths) length = 1 + random() % 10;
    }
    if (random() % 20 == 0) plain_spacing = !plain_spacing;
    const auto gap = [&] { return plain_spacing ? std::string(" ") : space(); };
    std::string header = "7";
    header += gap();
    header += digits("0123456789", lengths[0]);
    header += gap();
    header += digits("0123456789ABCDEFabcdef", lengths[1]);
    header += gap();
    header += digits("0123456789", lengths[2]);
    header += gap();
    header += digits("0123456789", lengths[3]);
    header += gap();
    header += digits("0123456789", 1);
    header += "\n2\n3\n0\n1\n";
    if (random() % 30 == 0) {
      static const char kStray[] = "+-x0Xg7 \t9";
      header[1 + random() % (header.size() - 1)] =
          kStray[random() % (sizeof kStray - 1)];
    }
    // The chunk ends somewhere after the header's first byte.
    const std::size_t chunk = 1 + random() % (header.size() + 40);
    std::vector<unsigned char> buffer(chunk + 1, InputStream::kSentinel);
    for (std::size_t i = 0; i < chunk; ++i) {
      buffer[i] = i < header.size() ? static_cast<unsigned char>(header[i])
                                    : static_cast<unsigned char>('\n');
    }
    const unsigned char* limit = buffer.data() + chunk;
    GroupFields expected{-1, -1};
    GroupFields actual{-1, -1};
    const unsigned char* expected_end =
        read_group_fields_in_chunk(buffer.data(), limit, expected);
    const unsigned char* actual_end = reader.read(buffer.data(), limit, actual);
    ASSERT_EQ(actual_end, expected_end) << "round " << round << ": " << header;
    if (expected_end != nullptr) {
      ASSERT_EQ(actual.id_first, expected.id_first) << header;
      ASSERT_EQ(actual.id_second, expected.id_second) << header;
    }
  }
}
#endif

}  // namespace
}  // namespace parseqvm
