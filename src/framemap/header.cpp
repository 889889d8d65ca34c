#include "framemap/header.h"

#include <cstring>

#include "framemap/directives.h"

namespace parseqvm {
namespace {

constexpr std::size_t kMagicLength = sizeof(kMagic) - 1;

// Reads the first line as a line reader with a 16-byte buffer does: up to
// 15 characters, stopping early after a newline or at the end of the input.
// Returns the number of characters stored.
std::size_t read_first_line(InputStream& in, char (&line)[kMagicLength + 1]) {
  std::size_t stored = 0;
  while (stored < kMagicLength) {
    const int c = in.peek();
    if (c == InputStream::kEndOfInput) break;
    in.advance();
    line[stored++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  line[stored] = '\0';
  return stored;
}

// Applies a format made of literal characters, a decimal number and a
// whitespace directive, such as "Frame_Rate=%d\n". The number is stored only
// when every literal matched and a number could be read.
KeyLineReport read_key_line(InputStream& in, const char* key,
                            std::int32_t& value) {
  KeyLineReport line;
  line.offset = in.offset();
  for (const char* k = key; *k != '\0'; ++k) {
    if (!match_literal(in, *k)) return line;
  }
  if (!read_decimal(in, value)) return line;
  line.read = true;
  line.value = value;
  skip_whitespace(in);
  return line;
}

}  // namespace

HeaderStatus read_header(InputStream& in, Header& header,
                         HeaderReport* report) {
  char line[kMagicLength + 1];
  // Only the first 15 characters are compared; a first line of exactly the
  // magic leaves its line end for the version's leading whitespace.
  if (read_first_line(in, line) != kMagicLength ||
      std::memcmp(line, kMagic, kMagicLength) != 0) {
    return HeaderStatus::kNotFrameMap;
  }

  // "\n%d\n": the version may follow on the same line, the next line or a
  // later one.
  std::int32_t version = 0;
  skip_whitespace(in);
  if (!read_decimal(in, version) || version != kSupportedVersion) {
    return HeaderStatus::kUnsupportedVersion;
  }
  skip_whitespace(in);

  const KeyLineReport field_operation =
      read_key_line(in, kFieldOperationKey, header.field_operation);
  const KeyLineReport frame_rate =
      read_key_line(in, kFrameRateKey, header.frame_rate);
  if (report != nullptr) {
    report->field_operation = field_operation;
    report->frame_rate = frame_rate;
    report->list_offset = in.offset();
  }
  return HeaderStatus::kAccepted;
}

}  // namespace parseqvm
