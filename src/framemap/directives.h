// The four directives that every reading step of the format is built from.
// Each one looks at most one character ahead: a character that does not
// belong to it stays unread. A directive that fails stores nothing, and
// whatever it consumed before failing stays consumed.
#ifndef PARSEQVM_FRAMEMAP_DIRECTIVES_H
#define PARSEQVM_FRAMEMAP_DIRECTIVES_H

#include <cstdint>

#include "framemap/char_class.h"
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
  if (c != '+' && c != '-') return false;
  in.advance();
  return c == '-';
}
}  // namespace detail

// Whitespace directive: consumes any amount of whitespace, none included.
// Never fails.
inline void skip_whitespace(InputStream& in) {
  do {
    const unsigned char* p = in.cursor();
    while (is_space(*p)) ++p;  // stops at the sentinel at the latest
    in.set_cursor(p);
  } while (in.at_limit() && in.refill());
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
  // Fast path: an unsigned number that ends within the current chunk, read
  // with a local cursor. A number that reaches the chunk's end may go on in
  // the next chunk; it is read again, from its first digit, below.
  {
    const unsigned char* p = in.cursor();
    while (is_space(*p)) ++p;  // stops at the sentinel at the latest
    if (is_digit(*p)) {
      std::uint32_t magnitude = 0;
      const unsigned char* q = p;
      do {
        magnitude = magnitude * 10u + static_cast<std::uint32_t>(*q - '0');
        ++q;
      } while (is_digit(*q));
      if (q != in.limit()) {
        in.set_cursor(q);
        value = static_cast<std::int32_t>(magnitude);
        return true;
      }
    }
    in.set_cursor(p);
  }
  skip_whitespace(in);
  const bool negative = detail::read_sign(in);
  if (!detail::is_digit_char(in.peek())) return false;
  std::uint32_t magnitude = 0;
  do {
    const unsigned char* p = in.cursor();
    while (is_digit(*p)) {
      magnitude = magnitude * 10u + static_cast<std::uint32_t>(*p - '0');
      ++p;
    }
    in.set_cursor(p);
  } while (in.at_limit() && in.refill());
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
  // Fast path, as for decimal numbers: no sign, no prefix, and a number
  // that ends within the current chunk.
  {
    const unsigned char* p = in.cursor();
    while (is_space(*p)) ++p;  // stops at the sentinel at the latest
    if (is_hex_digit(*p) && !(p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))) {
      std::uint32_t magnitude = 0;
      const unsigned char* q = p;
      do {
        magnitude = (magnitude << 4) | hex_digit_value(*q);
        ++q;
      } while (is_hex_digit(*q));
      if (q != in.limit()) {
        in.set_cursor(q);
        value = magnitude;
        return true;
      }
    }
    in.set_cursor(p);
  }
  skip_whitespace(in);
  const bool negative = detail::read_sign(in);
  bool have_digit = false;
  if (in.peek() == '0') {
    in.advance();
    const int next = in.peek();
    if (next == 'x' || next == 'X') {
      in.advance();
    } else {
      have_digit = true;
    }
  }
  if (!have_digit && !detail::is_hex_digit_char(in.peek())) return false;
  std::uint32_t magnitude = 0;
  do {
    const unsigned char* p = in.cursor();
    while (is_hex_digit(*p)) {
      magnitude = (magnitude << 4) | hex_digit_value(*p);
      ++p;
    }
    in.set_cursor(p);
  } while (in.at_limit() && in.refill());
  if (negative) magnitude = 0u - magnitude;
  value = magnitude;
  return true;
}

}  // namespace parseqvm

#endif
