// The block steps over a block's classes (kernels/generic/block_steps.h)
// against what the reading rules make of the same bytes: runs of plain
// pictures, numbers of every width and group headers, at every position of
// a block and for every count of decided bytes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "format/grammar.h"
#include "format/identifier_pair.h"
#include "format/picture_flag.h"
#include "framemap/input_stream.h"
#include "framemap/reading_operations.h"
#include "kernels/generic/block_steps.h"
#include "kernels/kernel_set.h"
#include "testing/memory_byte_source.h"
#include "tests/kernel_block.h"

namespace parseqvm {
namespace {

// The plain pictures from `from` on, entry by entry as the reading rules
// read them: whitespace, then a number of up to eight digits, zeros but for
// the last, after an optional plus sign, whose value is a picture flag (not
// 7, not 9), then an optional x; all within the first `decided` bytes,
// except that the x may be the byte just after them.
struct RulePictures {
  std::uint32_t count = 0;
  std::uint32_t end = 0;
  BlockMask repeat_first_field = 0;
  BlockMask top_field_first = 0;
};
RulePictures plain_pictures_by_the_rules(const unsigned char* bytes,
                                         std::uint32_t from,
                                         std::uint32_t decided) {
  RulePictures run;
  std::uint32_t i = from;
  for (;;) {
    while (i < decided && is_space(bytes[i])) ++i;
    run.end = i;
    // A number of up to eight digits, all but the last of them zeros, that
    // ends within the decided bytes.
    const std::uint32_t sign = bytes[i] == kPlusSign ? 1 : 0;
    std::uint32_t digits = 0;
    while (i + sign + digits < kBlockBytes &&
           is_digit(bytes[i + sign + digits])) {
      ++digits;
    }
    if (digits == 0 || digits > 8 || i + sign + digits > decided) break;
    i += sign;
    bool zeros_then_digit = true;
    for (std::uint32_t k = 0; k + 1 < digits; ++k) {
      zeros_then_digit = zeros_then_digit && bytes[i + k] == '0';
    }
    const auto flag = static_cast<std::uint32_t>(bytes[i + digits - 1] - '0');
    if (!zeros_then_digit || !is_picture_flag_value(flag)) break;
    run.repeat_first_field |= BlockMask{repeat_first_field(flag)} << run.count;
    run.top_field_first |= BlockMask{top_field_first(flag)} << run.count;
    ++run.count;
    i += digits;
    run.end = i;
    if (bytes[i] == kFlagSuffix) run.end = ++i;
    if (i > decided) break;
  }
  return run;
}

TEST(BlockSteps, TakeThePlainPicturesThatTheRulesRead) {
  std::mt19937 random(13);
  static const char kAlphabet[] = "\n\n\n\n 00000123456789xx\r\t+";
  for (int round = 0; round < 400000; ++round) {
    Block block{};
    for (unsigned char& b : block.bytes) {
      b = static_cast<unsigned char>(
          kAlphabet[random() % (sizeof kAlphabet - 1)]);
    }
    const auto decided =
        static_cast<std::uint32_t>(1 + random() % (kBlockBytes - 1));
    const auto from = static_cast<std::uint32_t>(random() % decided);
    // The byte before `from` never continues a number that starts there,
    // and the byte at `from` is no x that the flag before it would skip.
    if (from > 0 && is_digit(block.bytes[from - 1]) &&
        (is_digit(block.bytes[from]) || block.bytes[from] == kFlagSuffix)) {
      continue;
    }
    const RulePictures expected =
        plain_pictures_by_the_rules(block.bytes, from, decided);
    const BlockClasses classes = kFallbackKernels.classify(block.bytes);
    const PlainPictures actual =
        find_plain_pictures(view_of(classes, decided), from);
    const PictureBits pictures = kFallbackKernels.picture_bits(
        classes.repeat_first_field, classes.top_field_first, actual.flags);
    const std::string trace =
        std::string(reinterpret_cast<const char*>(block.bytes), kBlockBytes) +
        " from " + std::to_string(from) + ", " + std::to_string(decided) +
        " decided";
    ASSERT_EQ(pictures.count, expected.count) << trace;
    ASSERT_EQ(actual.end, expected.end) << trace;
    ASSERT_EQ(pictures.repeat_first_field, expected.repeat_first_field)
        << trace;
    ASSERT_EQ(pictures.top_field_first, expected.top_field_first) << trace;
  }
}

// Numbers of every width read at once, against the digit-by-digit
// accumulation modulo 2^32 of the reading rules: the widest of them wrap.
TEST(BlockSteps, ReadNumbersOfEveryWidthAsTheRulesAccumulateThem) {
  std::mt19937 random(19);
  for (unsigned length = 1; length <= 24; ++length) {
    for (int round = 0; round < 2000; ++round) {
      Block block{};
      for (unsigned i = 0; i < length; ++i) {
        block.bytes[i] =
            static_cast<unsigned char>(round == 0 ? '9' : '0' + random() % 10);
      }
      block.bytes[length] = '\n';
      std::uint32_t expected = 0;
      for (unsigned i = 0; i < length; ++i) {
        expected = accumulate_decimal(expected, block.bytes[i]);
      }
      ASSERT_EQ(decimal_value(block.bytes, length), expected)
          << std::string(reinterpret_cast<const char*>(block.bytes), length);
    }
  }
}

// A group header that the block step takes must read exactly as the
// general reader reads it: the same identifiers, the same first flag, and
// the same bytes consumed (the fields, the flag and its optional x).
TEST(BlockSteps, TakeGroupHeadersAsTheReadingRulesReadThem) {
  std::mt19937 random(17);
  const auto pick = [&](const char* alphabet, std::size_t n) {
    std::string text;
    while (text.size() < n) text += alphabet[random() % std::strlen(alphabet)];
    return text;
  };
  const auto gap = [&] {
    static const char* kGaps[] = {" ",  " ",    " ",  "\t",
                                  "  ", "\r\n", "\n", "\v"};
    return std::string(kGaps[random() % std::size(kGaps)]);
  };
  // Headers as wide as a block holds: numbers of up to 11 digits where
  // blocks are 64 bytes, of up to 5 where they are 32.
  constexpr std::size_t kWide = kBlockBytes / 32;
  const auto up_to = [&](std::size_t n) { return 1 + random() % n; };
  // Each digit or letter replaced by another, now and then a digit by a
  // letter: in the same layout, a header that passes or fails other checks.
  const auto respelt = [&](std::string text) {
    for (char& c : text) {
      if (std::isdigit(static_cast<unsigned char>(c))) {
        c = random() % 64 == 0 ? "ABCDEFabcdef"[random() % 12]
                               : static_cast<char>('0' + random() % 10);
      } else if (std::isxdigit(static_cast<unsigned char>(c))) {
        c = "ABCDEFabcdef0123"[random() % 16];
      }
    }
    return text;
  };
  // Headers taken, of new layouts and of the layout of the one before.
  int taken[2] = {0, 0};
  HeaderLayout layout;
  std::string last_header;
  std::uint32_t last_from = 0;
  for (int round = 0; round < 100000; ++round) {
    // Every other header in the layout of the one before, now and then with
    // a digit where a letter stood or the other way round.
    const bool same_layout = round % 2 == 1 && !last_header.empty();
    std::string text(same_layout ? last_from : random() % (10 * kWide), ' ');
    const auto from = static_cast<std::uint32_t>(text.size());
    text += '7';
    if (same_layout) text += respelt(last_header.substr(1));
    for (const std::string& part :
         same_layout ? std::vector<std::string>{}
                     : std::vector<std::string>{
                           gap(), pick("0123456789", up_to(3 * kWide)), gap(),
                           std::string(random() % 5 == 0 ? "0x" : ""),
                           pick("0123456789ABCDEFabcdef", up_to(3 * kWide)),
                           gap(), pick("0123456789", up_to(6 * kWide - 1)),
                           gap(), pick("0123456789", up_to(6 * kWide - 1)),
                           gap(), std::string(random() % 6 == 0 ? "+" : ""),
                           pick("0123456789", up_to(3)),
                           std::string(random() % 4 == 0 ? "x" : ""), gap()}) {
      text += part;
    }
    if (!same_layout) {
      last_header = text.substr(from);
      last_from = from;
    }
    text += "2\n";
    // Now and then a stray byte anywhere.
    if (random() % 3 == 0) {
      static const char kStray[] = "+-x0Xg7 \t9\x1A";
      text[from + random() % (text.size() - from)] =
          kStray[random() % (sizeof kStray - 1)];
    }
    text.resize(kBlockBytes + 8, '\n');
    Block block{};
    std::memcpy(block.bytes, text.data(), sizeof block.bytes);
    const auto decided = static_cast<std::uint32_t>(
        from + 1 + random() % (kBlockBytes - 1 - from));
    const BlockClasses classes = kFallbackKernels.classify(block.bytes);
    const BlockView view = view_of(classes, decided);
    // With the layout of the header before, which matches now and then,
    // and again with this header's own, which the second reading uses.
    const GroupHeaderTokens header =
        read_group_header(classes, view, block.bytes, from, decided, layout);
    HeaderLayout own = layout;
    ASSERT_EQ(read_group_header(classes, view, block.bytes, from, decided, own),
              header)
        << text;
    if (!header.found) continue;
    ++taken[same_layout ? 1 : 0];
    ASSERT_LT(header.end, decided + 1) << text;

    // The general reader from the byte after the 7.
    parseqvm_tests::MemoryByteSource source(text.substr(from + 1), 3);
    std::vector<unsigned char> buffer(InputStream::buffer_bytes(3));
    InputStream in(source, buffer.data(), 3);
    IdentifierPair fields{-5, -5};
    ASSERT_EQ(read_group_fields(in, fields), kGroupFieldCount) << text;
    std::int32_t first_flag = 0;
    ASSERT_TRUE(read_number(in, first_flag)) << text;
    skip_x(in);
    const IdentifierPair ids = ids_of(header, block.bytes);
    ASSERT_EQ(ids, fields) << text;
    ASSERT_EQ(first_flag_of(header, block.bytes),
              static_cast<std::uint32_t>(first_flag))
        << text;
    ASSERT_EQ(header.end, from + 1 + in.offset()) << text;
  }
  EXPECT_GT(taken[0], 7500);
  EXPECT_GT(taken[1], 5000);
}

}  // namespace
}  // namespace parseqvm
