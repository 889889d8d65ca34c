// The four directives that every reading step of the format is built from.
// Each one looks at most one character ahead: a character that does not
// belong to it stays unread. A directive that fails stores nothing, and
// whatever it consumed before failing stays consumed.
//
// The loops scan the current chunk directly and stop at the sentinel after
// it at the latest; a byte 0x1A inside the chunk stops them too, since it
// is neither whitespace nor a digit, and peek() then reports the end.
#ifndef PARSEQVM_FRAMEMAP_DIRECTIVES_H
#define PARSEQVM_FRAMEMAP_DIRECTIVES_H

#include <cstdint>

#include "format/grammar.h"
#include "framemap/input_stream.h"

namespace parseqvm {

namespace detail {
inline bool is_digit_char(int c) {
  return c >= 0 && is_digit(static_cast<unsigned char>(c));
}
inline bool is_hex_digit_char(int c) {
  return c >= 0 && is_hex_digit(static_cast<unsigned char>(c));
}

// Consumes an optional '+' or '-' and returns true for '-'.
inline bool read_sign(InputStream& in) {
  const int c = in.peek();
  if (c != kPlusSign && c != kMinusSign) return false;
  in.advance();
  return c == kMinusSign;
}

// Consumes the digits of one kind that follow, across chunks, folding
// each into `value` with `accumulate`.
template <bool (*kIsDigit)(unsigned char),
          std::uint32_t (*kAccumulate)(std::uint32_t, unsigned char)>
inline std::uint32_t read_digits(InputStream& in, std::uint32_t value) {
  do {
    const InputStream::Chunk chunk = in.chunk();
    const unsigned char* p = chunk.next;
    while (kIsDigit(*p)) value = kAccumulate(value, *p++);
    in.consume_to(p);
    if (p != chunk.end) break;
  } while (in.refill());
  return value;
}
}  // namespace detail

// Whitespace directive: consumes any amount of whitespace, none included.
// Never fails.
inline void skip_whitespace(InputStream& in) {
  do {
    const InputStream::Chunk chunk = in.chunk();
    const unsigned char* p = chunk.next;
    while (is_space(*p)) ++p;  // stops at the sentinel at the latest
    in.consume_to(p);
    if (p != chunk.end) return;
  } while (in.refill());
}

// Literal directive: consumes the next character if it is exactly `c`,
// letter case included. Fails, consuming nothing, on any other character
// and at the end of the input.
inline bool match_literal(InputStream& in, char c) {
  if (in.peek() != static_cast<unsigned char>(c)) return false;
  in.advance();
  return true;
}

// Decimal directive ("%d"): whitespace, an optional sign, then one or more
// decimal digits. The value is taken modulo 2^32, negated modulo 2^32 after
// a '-', and read as two's complement: there is no overflow error, so
// 4294967295 reads as -1 and 4294967296 as 0. Fails when no digit follows;
// a sign stays consumed even when no digit follows it.
inline bool read_decimal(InputStream& in, std::int32_t& value) {
  skip_whitespace(in);
  const bool negative = detail::read_sign(in);
  if (!detail::is_digit_char(in.peek())) return false;
  std::uint32_t magnitude =
      detail::read_digits<is_digit, accumulate_decimal>(in, 0);
  if (negative) magnitude = 0u - magnitude;
  value = static_cast<std::int32_t>(magnitude);
  return true;
}

// Hexadecimal directive ("%X"): as the decimal one, but after the sign an
// optional prefix 0x or 0X is consumed and the digits are hexadecimal in
// either case. The value is the low 32 bits of the number. A prefix without
// a hexadecimal digit after it fails with the prefix consumed; a 0 not
// followed by x or X is simply the digit 0.
inline bool read_hexadecimal(InputStream& in, std::uint32_t& value) {
  skip_whitespace(in);
  const bool negative = detail::read_sign(in);
  bool have_digit = false;
  if (in.peek() == '0') {
    in.advance();
    const int next = in.peek();
    if (next >= 0 && is_hex_prefix_letter(static_cast<unsigned char>(next))) {
      in.advance();
    } else {
      have_digit = true;  // the 0 itself; its value adds nothing
    }
  }
  if (!have_digit && !detail::is_hex_digit_char(in.peek())) return false;
  std::uint32_t magnitude =
      detail::read_digits<is_hex_digit, accumulate_hexadecimal>(in, 0);
  if (negative) magnitude = 0u - magnitude;
  value = magnitude;
  return true;
}

}  // namespace parseqvm

#endif
