// The reader on its own: text-mode delivery and the four directives, each
// checked for its value and for what it leaves unread, at every chunk
// boundary the buffer can produce.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "format/grammar.h"
#include "framemap/directives.h"
#include "framemap/header.h"
#include "framemap/input_stream.h"
#include "testing/memory_byte_source.h"

namespace parseqvm {
namespace {

using parseqvm_tests::MemoryByteSource;

// Buffer capacities and source chunk sizes under which every case runs:
// the smallest buffer puts a chunk boundary between every pair of bytes.
struct Chunking {
  // Passed both to buffer_bytes(), which gives the allocation size, and to the InputStream
  // constructor; the two must agree or the stream's idea of its buffer no longer fits the memory
  // behind it.
  std::size_t capacity;
  std::size_t chunk;
};
// The pairs differ in how the two limits meet: {5, 2} has a source that hands over less than the
// buffer could take, while at {4096, 4096} each table input below fits in a single chunk. Tests
// that use only kChunkings[0] rely on the smallest pair staying first.
const Chunking kChunkings[] = {{2, 1}, {2, 2}, {3, 3}, {5, 2}, {4096, 4096}};

// Bundles a stream with the bytes and buffer it reads from. A test runs a directive on in() and
// then calls rest(), which carries on from the same position and so shows exactly what the
// directive left unread.
class Reader {
 public:
  Reader(const std::string& bytes, Chunking chunking)
      : source_(bytes, chunking.chunk),
        buffer_(InputStream::buffer_bytes(chunking.capacity)),
        in_(source_, buffer_.data(), chunking.capacity) {}

  InputStream& in() { return in_; }

  // Everything not yet read.
  std::string rest() {
    std::string rest;
    // The loop compares with kEndOfInput rather than zero because a NUL is an ordinary byte.
    // peek() leaves the byte in place and advance() consumes it, so the stream is drained
    // afterwards and a second call would return an empty string.
    for (int c = in_.peek(); c != InputStream::kEndOfInput; c = in_.peek()) {
      rest += static_cast<char>(c);
      in_.advance();
    }
    return rest;
  }

 private:
  // Members are built in declaration order, and in_ is given source_ and the address of buffer_'s
  // storage, so both have to stay declared above it.
  MemoryByteSource source_;
  std::vector<unsigned char> buffer_;
  InputStream in_;
};

// The character classes, for every byte value, against the lists that
// define them.
TEST(CharClasses, AreExactlyTheListedBytes) {
  const std::string spaces = " \t\n\v\f\r";
  const std::string digits = "0123456789";
  const std::string hex = "0123456789ABCDEFabcdef";
  // The counter is an int because an unsigned char would wrap before reaching 256. For value 0 the
  // find() calls give npos, since a std::string search does not see the terminator, so NUL is
  // expected in none of the classes.
  for (int value = 0; value < 256; ++value) {
    const char c = static_cast<char>(value);
    const auto byte = static_cast<unsigned char>(value);
    EXPECT_EQ(is_space(byte), spaces.find(c) != std::string::npos) << value;
    EXPECT_EQ(is_digit(byte), digits.find(c) != std::string::npos) << value;
    EXPECT_EQ(is_hex_digit(byte), hex.find(c) != std::string::npos) << value;
  }
}

// The reader delivers the file's bytes as they are, CRs included (the
// reading rules treat CR and LF alike), up to the first byte 0x1A.
TEST(TextMode, DeliversTheFileUpToTheFirstEndOfFileByte) {
  // The literal after \x1A is split because a hex escape takes every hex digit that follows, and
  // "cd" would become part of it. The NUL row gives its length, as construction from a plain
  // literal would stop after "a".
  const struct {
    std::string bytes;
    std::string delivered;
  } cases[] = {
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"a\rb\r", "a\rb\r"},
      {"ab\x1A"
       "cd",
       "ab"},  // the input ends at 0x1A
      {"\r\x1A\n", "\r"},
      {"\x1A", ""},
      {std::string("a\0b", 3), std::string("a\0b", 3)},  // NUL is ordinary
      {"\xFF\x80", "\xFF\x80"},
  };
  for (const auto& c : cases) {
    for (const Chunking chunking : kChunkings) {
      Reader reader(c.bytes, chunking);
      EXPECT_EQ(reader.rest(), c.delivered)
          << "capacity " << chunking.capacity << ", chunk " << chunking.chunk;
      // Checked after rest() has drained the stream: the offset counts delivered bytes only, so
      // "ab", 0x1A, "cd" ends at 2, with the end marker itself not counted.
      EXPECT_EQ(reader.in().offset(), c.delivered.size());
    }
  }
}

TEST(TextMode, ReadsNothingPastTheEndMarker) {
  // The marker is at index 100, inside the second chunk of 64 (bytes 64 to 127). Finding it takes
  // two chunks, hence the bound of 128; a stream that read on would run into the 5000 bytes behind
  // it. The number's value is not checked, as 100 digits overflow 32 bits.
  MemoryByteSource source(
      std::string(100, '2') + "\x1A" + std::string(5000, '3'), 64);
  std::vector<unsigned char> buffer(InputStream::buffer_bytes(64));
  InputStream in(source, buffer.data(), 64);
  std::int32_t value = 0;
  EXPECT_TRUE(read_decimal(in, value));
  EXPECT_EQ(in.peek(), InputStream::kEndOfInput);
  EXPECT_LE(source.bytes_read(), 128u);
}

enum class Directive { kWhitespace, kLiteralX, kDecimal, kHexadecimal };

struct DirectiveCase {
  Directive directive;
  std::string input;
  bool matches;
  std::uint32_t value;  // for the numbers, as 32 bits
  std::string rest;     // what stays unread
};

// Numbers wrap modulo 2^32 instead of saturating: 4294967297 gives 1, -4294967295 gives 1, and
// 10^20 - 1 gives 1661992959. In hexadecimal, 123456789 loses its top digit. A failed match does
// not put back what it consumed: "0x" fails with nothing left although its 0 is a digit. A prefix
// is recognised only right after the first 0, so "00x5" reads as 0 and leaves "x5".
const DirectiveCase kDirectiveCases[] = {
    {Directive::kWhitespace, " \t\n\v\f\r\r\n x", true, 0, "x"},
    {Directive::kWhitespace, "x ", true, 0, "x "},
    {Directive::kWhitespace, "", true, 0, ""},
    {Directive::kWhitespace, "\xA0x", true, 0, "\xA0x"},  // not whitespace
    {Directive::kLiteralX, "x2", true, 0, "2"},
    {Directive::kLiteralX, "X2", false, 0, "X2"},
    {Directive::kLiteralX, " x", false, 0, " x"},
    {Directive::kLiteralX, "", false, 0, ""},

    {Directive::kDecimal, "42 7", true, 42, " 7"},
    {Directive::kDecimal, " \n\r\n 42x", true, 42, "x"},
    {Directive::kDecimal, "+2", true, 2, ""},
    {Directive::kDecimal, "-2", true, 0xFFFFFFFEu, ""},
    {Directive::kDecimal, "0007", true, 7, ""},
    {Directive::kDecimal, "2147483647", true, 0x7FFFFFFFu, ""},
    {Directive::kDecimal, "2147483648", true, 0x80000000u, ""},
    {Directive::kDecimal, "4294967295", true, 0xFFFFFFFFu, ""},
    {Directive::kDecimal, "4294967296", true, 0, ""},
    {Directive::kDecimal, "4294967297", true, 1, ""},
    {Directive::kDecimal, "-4294967295", true, 1, ""},
    {Directive::kDecimal, "99999999999999999999", true, 1661992959u, ""},
    {Directive::kDecimal,
     "12\x1A"
     "34",
     true, 12, ""},
    {Directive::kDecimal, "- 5", false, 0, " 5"},  // the sign stays consumed
    {Directive::kDecimal, "+-5", false, 0, "-5"},
    {Directive::kDecimal, "  x", false, 0, "x"},  // the blanks are consumed
    {Directive::kDecimal, "", false, 0, ""},
    {Directive::kDecimal, "-", false, 0, ""},

    {Directive::kHexadecimal, "1A z", true, 0x1A, " z"},
    {Directive::kHexadecimal, "ff", true, 0xFF, ""},
    {Directive::kHexadecimal, "0x1a", true, 0x1A, ""},
    {Directive::kHexadecimal, "0X1A", true, 0x1A, ""},
    {Directive::kHexadecimal, "0", true, 0, ""},
    {Directive::kHexadecimal, "0 1", true, 0, " 1"},
    {Directive::kHexadecimal, "00x5", true, 0, "x5"},
    {Directive::kHexadecimal, "123456789", true, 0x23456789u, ""},
    {Directive::kHexadecimal, "-1", true, 0xFFFFFFFFu, ""},
    {Directive::kHexadecimal, "-0x10", true, 0xFFFFFFF0u, ""},
    {Directive::kHexadecimal, "+0x10g", true, 0x10, "g"},
    {Directive::kHexadecimal, "0x", false, 0, ""},  // prefix consumed
    {Directive::kHexadecimal, "0xg", false, 0, "g"},
    {Directive::kHexadecimal, "0x 1", false, 0, " 1"},
    {Directive::kHexadecimal, "g", false, 0, "g"},
    {Directive::kHexadecimal, "-x", false, 0, "x"},
};

TEST(Directives, MatchAndLeaveTheRestUnread) {
  for (const DirectiveCase& c : kDirectiveCases) {
    for (const Chunking chunking : kChunkings) {
      SCOPED_TRACE("input \"" + c.input + "\", capacity " +
                   std::to_string(chunking.capacity));
      Reader reader(c.input, chunking);
      // skip_whitespace() gives no result to check, so its rows expect this initial true. Likewise
      // value stays 0 for the directives that read no number, and the failing number rows expect 0
      // as well.
      bool matches = true;
      std::uint32_t value = 0;
      switch (c.directive) {
        case Directive::kWhitespace:
          skip_whitespace(reader.in());
          break;
        case Directive::kLiteralX:
          matches = match_literal(reader.in(), 'x');
          break;
        case Directive::kDecimal: {
          // read_decimal() fills a signed integer; the cast to unsigned keeps the value modulo
          // 2^32, so -2 compares as 0xFFFFFFFE and one column serves both number directives.
          std::int32_t signed_value = 0;
          matches = read_decimal(reader.in(), signed_value);
          value = static_cast<std::uint32_t>(signed_value);
          break;
        }
        case Directive::kHexadecimal:
          matches = read_hexadecimal(reader.in(), value);
          break;
      }
      EXPECT_EQ(matches, c.matches);
      EXPECT_EQ(value, c.value);
      // Has to come last, since it consumes the remaining input.
      EXPECT_EQ(reader.rest(), c.rest);
    }
  }
}

// Keys are matched byte by byte with no way back. Given "Frame_Rate=30" where Field_Operation is
// expected, the F matches and is consumed, then r stops the match; "rame_Rate=30" stays unread and
// both values remain 0. The header is still accepted: only the name and the version can reject it,
// and a missing version line counts as an unsupported version.
TEST(Header, StopsAtTheFirstEntryOrWhereAKeyStoppedMatching) {
  const struct {
    std::string file;
    HeaderStatus status;
    std::int32_t field_operation;
    std::int32_t frame_rate;
    std::string rest;
  } cases[] = {
      {"QuorvelFrameMap\n1\nField_Operation=2\nFrame_Rate=30\n\n  7 0",
       HeaderStatus::kAccepted, 2, 30, "7 0"},
      {"QuorvelFrameMap\n1\nFrame_Rate=30\n2", HeaderStatus::kAccepted, 0, 0,
       "rame_Rate=30\n2"},
      {"QuorvelFrameMap\n1\nField_Operation=1\n2 2", HeaderStatus::kAccepted, 1,
       0, "2 2"},
      {"QuorvelFrameMap\n1\nField_Operation =1\n", HeaderStatus::kAccepted, 0,
       0, " =1\n"},
      {"QuorvelFrameMap\n1\nField_Operation=-\nFrame_Rate=3\n",
       HeaderStatus::kAccepted, 0, 0, "\nFrame_Rate=3\n"},
      {"QuorvelFrameMap\n1\nfield_Operation=1\n", HeaderStatus::kAccepted, 0, 0,
       "field_Operation=1\n"},
      {"QuorvelFrameMap\n2\nField_Operation=1\n",
       HeaderStatus::kUnsupportedVersion, 0, 0, ""},
      {"QuorvelFrameMap\nField_Operation=1\n",
       HeaderStatus::kUnsupportedVersion, 0, 0, ""},
      {"QuorvelFrameMaP\n1\n", HeaderStatus::kNotFrameMap, 0, 0, ""},
      {"", HeaderStatus::kNotFrameMap, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Capacity 2 with one-byte chunks, so the name, the keys and the numbers are all split across
    // reads.
    Reader reader(c.file, kChunkings[0]);
    Header header;
    EXPECT_EQ(read_header(reader.in(), header), c.status);
    // Compared for rejected files too, so a header that fails must leave both fields at 0.
    EXPECT_EQ(header.field_operation, c.field_operation);
    EXPECT_EQ(header.frame_rate, c.frame_rate);
    // The rest column is a mere filler in the rejected rows; where the stream stands after a
    // rejection is not pinned down here.
    if (c.status == HeaderStatus::kAccepted) {
      EXPECT_EQ(reader.rest(), c.rest);
    }
  }
}

}  // namespace
}  // namespace parseqvm
