// The reading operations through which the entry walk takes the entry list
// apart. Each applies one format of directives; the first directive that
// fails ends the format, and what earlier directives stored stays stored.
#ifndef PARSEQVM_FRAMEMAP_READING_OPERATIONS_H
#define PARSEQVM_FRAMEMAP_READING_OPERATIONS_H

#include <cstdint>

#include "format/grammar.h"
#include "format/identifier_pair.h"
#include "framemap/directives.h"
#include "framemap/input_stream.h"

namespace parseqvm {

// "%d": the next decimal number, or false when the next token is not one
// or the input has ended.
inline bool read_number(InputStream& in, std::int32_t& value) {
  return read_decimal(in, value);
}

// The number of fields of a group header.
inline constexpr int kGroupFieldCount = 4;

// "%d %X %d %d": stops at the first field that is not a number of its kind;
// that field and all after it keep their previous values. Returns how many
// fields were read. Of the four, only the identifier pair is kept: the group
// number and the position (in units of 2048 bytes) play no part in any
// result, so only their extent matters. (The
// whitespace directives between the fields are the ones that each number
// applies first.)
inline int read_group_fields(InputStream& in, IdentifierPair& ids) {
  std::int32_t number = 0;
  std::uint32_t position = 0;
  if (!read_decimal(in, number)) return 0;
  if (!read_hexadecimal(in, position)) return 1;
  if (!read_decimal(in, ids.id_first)) return 2;
  if (!read_decimal(in, ids.id_second)) return 3;
  return kGroupFieldCount;
}

// "x": consumes the suffix letter that directly follows a picture flag.
inline void skip_x(InputStream& in) { match_literal(in, kFlagSuffix); }

}  // namespace parseqvm

#endif
