#include "behaviour_cases.h"

#include <utility>

namespace parseqvm_tests {
namespace {

constexpr std::int32_t U = kUntouched;

// The flags `flag` written `count` times, separated by blanks.
std::string repeated(std::string_view flag, int count) {
  std::string entries;
  for (int i = 0; i < count; ++i) {
    entries += flag;
    entries += ' ';
  }
  return entries;
}

std::string replace_all(std::string text, std::string_view from,
                        std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A file whose first line is `first_line` (raw bytes, magic and version
// included), then the key lines and three pictures with flag 2, which
// pairing turns into one frame.
std::string with_first_lines(std::string_view first_lines) {
  return std::string(first_lines) +
         "Field_Operation=0\nFrame_Rate=25\n2 2 2 9\n";
}

struct Table {
  std::vector<BehaviourCase> cases;

  void add(std::string name, std::string file, std::int32_t out_len,
           std::int32_t result, std::vector<std::int32_t> written) {
    cases.push_back({std::move(name), std::move(file), out_len, result,
                     std::move(written)});
  }
  // A file that yields `frame_count` frames and no mark.
  void frames(std::string name, std::string file, std::int32_t frame_count,
              std::int32_t frame_rate = 25) {
    add(std::move(name), std::move(file), 20, 0, {frame_count, frame_rate});
  }
  // A file the header reader rejects: nothing written.
  void rejected(std::string name, std::string file) {
    add(std::move(name), std::move(file), 20, 0, {});
  }
  // Pictures with the given flags (no group header) under each of the three
  // field operations: pair, shift and count.
  void flags(std::string name, std::string_view entries, std::int32_t paired,
             std::int32_t shifted, std::int32_t counted) {
    const std::string list = std::string(entries) + " 9\n";
    frames(name + ", pair fields", frame_map(0, list), paired);
    frames(name + ", shift fields", frame_map(2, list), shifted);
    frames(name + ", count pictures", frame_map(1, list), counted);
  }
};

void call_contract(Table& t) {
  const std::string example = example_file(0);
  t.add("out_len 0 touches nothing", example, 0, 0, {});
  t.add("out_len 1 touches nothing", example, 1, 0, {});
  t.add("negative out_len touches nothing", example, -1, 0, {});
  t.add("example file", example, 20, 2, {5, 25, 1, 1, 0, 1, 2, 4});
  t.add("example, exact room for two marks", example, 8, 2,
        {5, 25, 1, 1, 0, 1, 2, 4});
  t.add("example, no room for the first mark", example, 2, 0, {U, 25});
  t.add("example, room for one mark only", example, 5, 0, {U, 25, 1, 1, 0});
  t.add("example, one element short of two marks", example, 7, 0,
        {U, 25, 1, 1, 0});
  t.add("example, count pictures", example_file(1), 20, 2,
        {4, 25, 1, 1, 0, 1, 2, 4});
  t.add("example, shift fields", example_file(2), 20, 2,
        {5, 25, 1, 1, 0, 1, 2, 4});
  t.add("example with CR LF line ends", replace_all(example, "\n", "\r\n"), 20,
        2, {5, 25, 1, 1, 0, 1, 2, 4});
  t.add("example with CR line ends", replace_all(example, "\n", "\r"), 20, 2,
        {5, 25, 1, 1, 0, 1, 2, 4});
  t.add("example on a single line", replace_all(example, "\n", " "), 20, 2,
        {5, 25, 1, 1, 0, 1, 2, 4});
  t.add("example with a group header over six lines",
        replace_all(example, "7 0 1A 1 2 2", "7\n0\n1A\n1\n2\n2"), 20, 2,
        {5, 25, 1, 1, 0, 1, 2, 4});
  t.add("example, several entries per line",
        replace_all(example, "2\n3x\n0\n", "2 3x\t0 "), 20, 2,
        {5, 25, 1, 1, 0, 1, 2, 4});
}

void header_rules(Table& t) {
  t.rejected("empty file", "");
  t.rejected("first byte 0x1A", "\x1AQuorvelFrameMap\n1\n");
  t.rejected("only the magic", "QuorvelFrameMap");
  t.rejected("only the magic and a line end", "QuorvelFrameMap\n");
  t.rejected("letter after the magic",
             with_first_lines("QuorvelFrameMapx\n1\n"));
  t.rejected("short first line", with_first_lines("QuorvelFrame\n1\n"));
  t.rejected("other letter case", with_first_lines("quorvelFrameMap\n1\n"));
  t.rejected("blank before the magic",
             with_first_lines(" QuorvelFrameMap\n1\n"));
  t.rejected("byte-order mark",
             with_first_lines("\xEF\xBB\xBFQuorvelFrameMap\n1\n"));
  t.rejected("no version", "QuorvelFrameMap\nField_Operation=0\n");
  t.rejected("version 0", with_first_lines("QuorvelFrameMap\n0\n"));
  t.rejected("version 2", with_first_lines("QuorvelFrameMap\n2\n"));
  t.rejected("version 2^32 wraps to 0",
             with_first_lines("QuorvelFrameMap\n4294967296\n"));

  t.frames("magic, LF", with_first_lines("QuorvelFrameMap\n1\n"), 1);
  t.frames("magic, CR LF", with_first_lines("QuorvelFrameMap\r\n1\r\n"), 1);
  t.frames("magic, lone CR", with_first_lines("QuorvelFrameMap\r1\r"), 1);
  t.frames("blanks before the line end",
           with_first_lines("QuorvelFrameMap  \n1\n"), 1);
  t.frames("version on the magic's line",
           with_first_lines("QuorvelFrameMap 1\n"), 1);
  t.frames("version straight after the magic",
           with_first_lines("QuorvelFrameMap1\n"), 1);
  t.frames("blank lines before the version",
           with_first_lines("QuorvelFrameMap\n\n\n1\n"), 1);
  t.frames("version +1", with_first_lines("QuorvelFrameMap\n+1\n"), 1);
  t.frames("version 0001", with_first_lines("QuorvelFrameMap\n0001\n"), 1);
  t.frames("version 1 + 2^32",
           with_first_lines("QuorvelFrameMap\n4294967297\n"), 1);
  t.frames("version -(2^32 - 1)",
           with_first_lines("QuorvelFrameMap\n-4294967295\n"), 1);

  // Key lines: a blank or a line end may follow the equals sign.
  t.frames("blank after the equals signs",
           "QuorvelFrameMap\n1\nField_Operation= 1\nFrame_Rate= 30\n"
           "0 0 0 9\n",
           1, 30);
  t.frames("key numbers on the next lines",
           "QuorvelFrameMap\n1\nField_Operation=\n2\nFrame_Rate=\n30\n"
           "0 0 0 0 0 9\n",
           2, 30);
  t.frames("frame rate taken as copied, negative",
           "QuorvelFrameMap\n1\nField_Operation=0\nFrame_Rate=-7\n2 2 2 9\n", 1,
           -7);
  // A blank before the equals sign: neither key matches, the list starts at
  // "=" and is empty.
  t.frames("blank before an equals sign",
           "QuorvelFrameMap\n1\nField_Operation =0\nFrame_Rate=25\n2 2 2 9\n",
           0, 0);
  t.frames("no Frame_Rate line",
           "QuorvelFrameMap\n1\nField_Operation=0\n2 2 2 9\n", 1, 0);
  t.frames("Frame_Rate without a number takes the first entry",
           "QuorvelFrameMap\n1\nField_Operation=0\nFrame_Rate=\n2 2 2 2 9\n", 1,
           2);
  t.frames("Frame_Rate with a letter for its number",
           "QuorvelFrameMap\n1\nField_Operation=0\nFrame_Rate=a\n2 2 2 9\n", 0,
           0);
  // The F of Frame_Rate is used up by the failed Field_Operation match.
  t.frames("no Field_Operation line",
           "QuorvelFrameMap\n1\nFrame_Rate=25\n2 2 2 9\n", 0, 0);
  // A field operation that cannot be read is 0, pair fields: five plain
  // pictures give 3 frames, where counting or shifting would give 2.
  t.frames("Field_Operation with a bare sign pairs fields",
           "QuorvelFrameMap\n1\nField_Operation=+ \n0 0 0 0 0 9\n", 3, 0);
  t.frames("no key lines at all pairs fields",
           "QuorvelFrameMap\n1\n0 0 0 0 0 9\n", 3, 0);
  t.frames("field operation 3 pairs fields", frame_map(3, "0 0 0 0 0 9"), 3);
  t.frames("field operation -1 pairs fields", frame_map(-1, "0 0 0 0 0 9"), 3);
  t.frames("field operation 2^32 + 1 counts pictures",
           "QuorvelFrameMap\n1\nField_Operation=4294967297\nFrame_Rate=25\n"
           "0 0 0 0 0 9\n",
           2);
}

void reading_rules(Table& t) {
  // Three pictures give one paired frame, two give none: a list that ends
  // early shows as 0.
  t.frames("x directly after flags", frame_map(0, "2x2x2x9"), 1);
  t.frames("uppercase X ends the list", frame_map(0, "2 2X 2 9"), 0);
  t.frames("x after a blank ends the list", frame_map(0, "2 2 x 2 9"), 0);
  t.frames("plus sign before a flag", frame_map(0, "+2 +2 +2 9"), 1);
  t.frames("sign without digits ends the list", frame_map(0, "2 2 + 2 9"), 0);
  t.frames("negative entry ends the list", frame_map(0, "2 2 2 -1 2 2 9"), 1);
  t.frames("entry 2^32 + 9 ends the list", frame_map(0, "2 2 2 4294967305 2 2"),
           1);
  t.frames("entry 2^32 + 2 is flag 2", frame_map(0, "2 2 4294967298 2 2 9"), 3);
  t.frames("0x1A ends the input", frame_map(0, "2 2 2\x1A 2 2 9"), 1);
  t.frames("0x1A in a number ends it",
           frame_map(0,
                     "2 2 2 2\x1A"
                     "2 9"),
           2);
  t.frames("no end value", frame_map(0, "2 2 2"), 1);
  t.frames("no end value, file ends in a digit", frame_map(0, "2 2 2 2 2"), 3);
  t.frames("text after the end value is not read",
           frame_map(0, std::string("2 2 2 9 7 junk\0\xFF 7 0 0 5 5 2", 25)),
           1);
  t.frames("NUL byte ends the list",
           frame_map(0, std::string("2 2 2\0 2 2 9", 12)), 1);
  t.frames("high bytes end the list", frame_map(0, "2 2 2 \xE9 2 2 9"), 1);
  t.frames("CR inside the list is whitespace", frame_map(0, "2\r2\r\r\n2\r9"),
           1);
  t.frames("flags 4, 5, 6, 8 are pictures", frame_map(0, "4 6 8 5 4 9"), 3);
  t.frames("empty list, end value first", frame_map(0, "9 2 2 2"), 0);
  t.frames("empty list, word first", frame_map(0, "end"), 0);
  t.frames("empty list, negative first", frame_map(0, "-3 2 2 2"), 0);
  t.frames("empty list, end of file", frame_map(0, ""), 0);
}

void group_headers(Table& t) {
  t.add("mark with identifiers -1 and 2^32",
        frame_map(0, "7 0 0 -1 4294967296 2 2 2 9"), 20, 1, {1, 25, -1, 0, 0});
  t.add("position with 0x prefix and more than eight digits",
        frame_map(0, "7 0 0x123456789ABC 3 4 2 2 2 9"), 20, 1,
        {1, 25, 3, 4, 0});
  t.add("same pair twice writes one mark",
        frame_map(0, "7 0 0 1 1 2 2 7 0 1 1 1 2 2 9"), 20, 1, {2, 25, 1, 1, 0});
  t.add("pairs 1 1, 1 2, 1 1 write three marks",
        frame_map(0, "7 0 0 1 1 0 7 0 1 1 2 0 7 0 2 1 1 0 0 0 9"), 20, 3,
        {3, 25, 1, 1, 0, 1, 2, 1, 1, 1, 2});
  t.add("first pair 0 0 writes no mark", frame_map(0, "7 0 0 0 0 2 2 2 9"), 20,
        0, {1, 25});
  // 9 after a header is that group's first picture flag: repeat and top
  // field first. Its pending top field pairs with the next picture.
  t.add("9 as a group's first flag", frame_map(0, "7 0 0 1 1 9 2 2 9"), 20, 1,
        {1, 25, 1, 1, 0});
  t.add("7 as a group's first flag", frame_map(0, "7 0 0 1 1 7 2 2 9"), 20, 1,
        {1, 25, 1, 1, 0});
  t.add("negative group's first flag", frame_map(0, "7 0 0 1 1 -1 2 2 9"), 20,
        1, {1, 25, 1, 1, 0});
  // A header without a first picture flag ends the list; its mark stays.
  t.add("header without a first flag ends the list",
        frame_map(0, "7 0 0 1 1 x 2 2 2 9"), 20, 1, {0, 25, 1, 1, 0});
  t.add("header at the end of the file", frame_map(0, "2 2 2 7 0 0 4 4"), 20, 1,
        {1, 25, 4, 4, 3});
  // Fields that cannot be read keep the previous header's values: the
  // second header's position fails at "-", so its identifiers stay 1 1.
  t.add("unread identifiers keep the previous pair",
        frame_map(0, "7 0 0 1 1 2 2 7 5 - 2 2 2 9"), 20, 1, {3, 25, 1, 1, 0});
  t.add("unread identifiers at the first header are 0",
        frame_map(0, "7 0 0x 2 2 2 2 9"), 20, 0, {2, 25});
  t.add("mark at the trimmed tail", frame_map(0, "2 2 2 7 0 0 1 1 2 2 9"), 20,
        1, {3, 25, 1, 1, 3});
}

void pair_and_shift(Table& t) {
  t.flags("no picture", "", 0, 0, 0);
  t.flags("one picture, flag 0", "0", 1, 1, 1);
  t.flags("one picture, flag 3", "3", 1, 1, 1);
  t.flags("two pictures", "3 1", 0, 0, 0);
  t.flags("flags 0 0 0", "0 0 0", 1, 0, 1);
  t.flags("flags 3 0 1 2", "3 0 1 2", 2, 2, 2);
  t.flags("flags 3 0 1 2 3 0 1 2 2 2", "3 0 1 2 3 0 1 2 2 2", 10, 9, 8);
  t.flags("five plain pictures", "0 0 0 0 0", 3, 2, 2);
  t.flags("five flag-2 pictures", "2 2 2 2 2", 3, 2, 2);
  t.flags("flags 3 3 3 3", "3 3 3 3", 2, 2, 2);
  t.flags("flags 1 1 1 1", "1 1 1 1", 2, 2, 2);
  t.flags("flags 3 1 3 1 3 1", "3 1 3 1 3 1", 6, 5, 5);
  t.flags("flags 1 2 2 2 2", "1 2 2 2 2", 3, 3, 3);
  // The pending top field of picture 0 forms frame 1 with picture 1.
  t.add("mark after a pending field, pair fields",
        frame_map(0, "3 7 0 0 1 1 0 2 2 9"), 20, 1, {2, 25, 1, 1, 1});
  t.add("mark after a pending field, shift fields",
        frame_map(2, "3 7 0 0 1 1 0 2 2 9"), 20, 1, {2, 25, 1, 1, 1});
}

void count_pictures(Table& t) {
  t.frames("count: three flag-1 pictures", frame_map(1, "1 1 1 9"), 1);
  t.frames("count: alternating flags", frame_map(1, "1 0 1 0 1 0 1 0 9"), 6);
  t.frames("count: ten flag-2 pictures", frame_map(1, repeated("2", 10) + "9"),
           6);
  t.frames("count: ten flag-0 pictures", frame_map(1, repeated("0", 10) + "9"),
           6);
  t.frames("count: ten flag-3 pictures", frame_map(1, repeated("3", 10) + "9"),
           10);
  t.frames("count: ten flag-1 pictures", frame_map(1, repeated("1", 10) + "9"),
           10);
  t.frames("count: 23 plain pictures", frame_map(1, repeated("0", 23) + "9"),
           17);
  t.frames("count: 23 repeated pictures", frame_map(1, repeated("1", 23) + "9"),
           25);
  t.frames("count: lead of 3 after a correction",
           frame_map(1, "0 0 0 1 1 1 0 0 0 9"), 6);
  t.frames("count: balance runs up to 3", frame_map(1, "0 1 0 0 0 1 9"), 4);
  t.frames("count: flags 8 8 8 6 4", frame_map(1, "8 8 8 6 4 9"), 2);
  t.frames("count: flags 5 5 5 4", frame_map(1, "5 5 5 4 9"), 2);
  t.add("count: drop under 3, repeat under 5, mark before picture 3",
        frame_map(1, "0 0 0 7 0 0 1 1 1 1 1 1 1 9"), 20, 1, {5, 25, 1, 1, 2});
  t.add("count: marks before pictures 0 and 2",
        frame_map(1, "7 0 0 1 1 0 0 7 0 0 1 2 0 0 9"), 20, 2,
        {2, 25, 1, 1, 0, 1, 2, 2});
  t.add("count: mark after a repeated picture",
        frame_map(1, "7 0 0 1 1 1 1 1 7 0 0 2 1 1 9"), 20, 2,
        {2, 25, 1, 1, 0, 2, 1, 4});
  t.add("count: marks around dropped pictures",
        frame_map(1,
                  "7 0 0 5 5 0 0 1 0 7 0 0 5 6 0 0 0 7 0 0 5 6 0 "
                  "7 0 0 0 0 0 0 9"),
        20, 3, {7, 25, 5, 5, 0, 5, 6, 4, 0, 0, 7});
}

// Files a host may be pointed at by mistake or by malice. Each has its
// exact result: long runs, huge numbers, and every byte value in the two
// places where a byte decides the outcome.
void hostile_files(Table& t) {
  std::string blanks;
  for (int i = 0; i < 1 << 20; ++i) blanks += " \n\t\r"[i % 4];
  t.frames("a megabyte of whitespace between entries",
           frame_map(0, "2" + blanks + "2" + blanks + "2" + blanks + "9"), 1);
  t.frames("a megabyte of whitespace and no entry", frame_map(0, blanks), 0);
  t.rejected("a megabyte of whitespace instead of a version",
             "QuorvelFrameMap" + blanks);
  // Only the last 32 digits of a decimal number decide its 32-bit value.
  t.frames("a flag of 6,002 digits",
           frame_map(0, "2 2 2 1" + std::string(6000, '0') + "2 2 9"), 3);
  t.frames("an end value of 10,000 nines",
           frame_map(0, "2 2 2 " + std::string(10000, '9') + " 2 2 9"), 1);
  t.frames("a frame rate of 5,000 ones",
           "QuorvelFrameMap\n1\nField_Operation=0\nFrame_Rate=" +
               std::string(5000, '1') + "\n2 2 2 9\n",
           1, -954437177);
  t.frames("a version with 5,000 leading zeros",
           "QuorvelFrameMap\n" + std::string(5000, '0') +
               "1\nField_Operation=0\nFrame_Rate=25\n2 2 2 9\n",
           1);
  t.frames("a position of 5,000 hexadecimal digits",
           frame_map(0, "7 0 " + std::string(5000, 'F') + " 0 0 2 2 2 9"), 1);
  t.frames("100,000 pictures on one line",
           frame_map(0, repeated("2", 100000) + "9"), 99998);
  t.frames("100,000 pictures with x and no blank",
           frame_map(0,
                     [] {
                       std::string entries;
                       for (int i = 0; i < 100000; ++i) entries += "2x";
                       return entries + "9";
                     }()),
           99998);
  t.rejected("NUL after the magic", std::string("QuorvelFrameMap\0\n1\n", 19));
  t.rejected("NUL inside the magic", std::string("Quorvel\0FrameMap\n1\n", 20));
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>(i * 37 % 256);
  t.rejected("binary bytes", binary);

  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const std::string hex = std::to_string(b);
    // After the magic: the version still reads as 1 after whitespace, a
    // leading 0 or a plus sign; every other byte spoils it.
    const bool version_reads =
        b == ' ' || (b >= 0x09 && b <= 0x0D) || c == '0' || c == '+';
    const std::string header = std::string("QuorvelFrameMap") + c +
                               "1\nField_Operation=0\nFrame_Rate=25\n2 2 2 9\n";
    if (version_reads) {
      t.frames("byte " + hex + " after the magic", header, 1);
    } else {
      t.rejected("byte " + hex + " after the magic", header);
    }
    // Right after the third of five flag-2 pictures: whitespace, an x or a
    // plus sign keep all five (3 frames); a digit joins two flags into one
    // end value (2 pictures, 0 frames); anything else ends the list after
    // three pictures (1 frame).
    std::int32_t frames = 1;
    if (b == ' ' || (b >= 0x09 && b <= 0x0D) || c == 'x' || c == '+') {
      frames = 3;
    } else if (c >= '0' && c <= '9') {
      frames = 0;
    }
    t.frames("byte " + hex + " between flags",
             frame_map(0, std::string("2 2 2") + c + "2 2 9"), frames);
  }
}

Table make_table() {
  Table t;
  call_contract(t);
  header_rules(t);
  reading_rules(t);
  group_headers(t);
  pair_and_shift(t);
  count_pictures(t);
  hostile_files(t);
  return t;
}

}  // namespace

std::string frame_map(int field_operation, std::string_view entries) {
  return "QuorvelFrameMap\n1\nField_Operation=" +
         std::to_string(field_operation) + "\nFrame_Rate=25\n" +
         std::string(entries);
}

std::string example_file(int field_operation) {
  return frame_map(field_operation,
                   "7 0 0 1 1 2\n2\n3x\n0\n7 0 1A 1 2 2\n1\n2\n9\n");
}

const std::vector<BehaviourCase>& behaviour_cases() {
  static const std::vector<BehaviourCase> cases = make_table().cases;
  return cases;
}

}  // namespace parseqvm_tests
