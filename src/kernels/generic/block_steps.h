// The walk's steps over a classified block of the chunk: the entries that
// a block's classes show at a glance, read without a branch per byte. Two
// shapes cover nearly every byte of a real file:
//
// - A run of plain picture entries: a flag of one digit other than 7 and
//   9, after up to seven zeros and with no other digit on either side,
//   after whitespace, after the x of the entry before it or after a plus
//   sign directly before its digits, and optionally followed directly by
//   an x. For these the reading rules give exactly this: the whitespace is
//   what each number skips first, the flag is a number whose value is its
//   last digit (a plus sign changes no value), and the x is the one the
//   walk skips after a flag.
// - A group header of the common shape: the entry value 7 alone and then
//   six tokens separated by whitespace, which the rules read as the group
//   number (decimal digits), the position (hexadecimal digits, after an
//   optional 0x or 0X), id_first and id_second (decimal digits), and the
//   group's first picture flag (decimal digits of any value, after an
//   optional plus sign, and an optional x directly after them). Any whitespace
//   may stand between them, and the numbers may have any width: each is read
//   modulo 2^32.
//
// Only a block's first `decided` bytes count (at most kBlockBytes - 1):
// those whose next byte is a byte of the file, so that whether a number
// among them ends there is decided. A step starts at `from`, at an entry's
// first byte or in the whitespace before it, so the byte before `from` never
// continues a number that starts at `from`. Anything else is left to the
// walk's other steps.
#ifndef PARSEQVM_KERNELS_GENERIC_BLOCK_STEPS_H
#define PARSEQVM_KERNELS_GENERIC_BLOCK_STEPS_H

#include <bit>
#include <cstdint>
#include <cstring>

#include "common/bit_tricks.h"
#include "format/grammar.h"
#include "format/identifier_pair.h"
#include "kernels/block_classes.h"
#include "kernels/generic/decimal_value.h"

namespace parseqvm {

// What the steps read off a block's classes once, for every step in it.
struct BlockView {
  BlockMask flags = 0;     // the last digits of plain picture flags
  BlockMask suffixes = 0;  // an x directly after such a flag
  BlockMask plain = 0;     // the decided bytes of plain picture entries
  BlockMask token_starts = 0;
  BlockMask token_ends = 0;
};

// The zeros among a block's digits: a digit with neither flag bit, since
// 0 is the one digit that is even and below 2.
constexpr BlockMask zero_digits(const BlockClasses& block) {
  return block.digit & ~block.repeat_first_field & ~block.top_field_first;
}

// The digits of runs that are no plain picture flag, as far as a run's
// first digit: runs with a digit other than 0 before their last, with a
// last digit of 7 or 9, of more than eight digits, or that go on past the
// decided bytes. A mark is carried down
// its run by doubling steps: `joined[k]` holds the digits that have k more
// digits after them, so a mark moves k places down only within its run.
// Eight digits at most need no more than three steps; a longer run is
// marked at its first digit directly.
constexpr BlockMask digits_of_other_numbers(const BlockClasses& block,
                                            std::uint32_t decided) {
  const BlockMask digit = block.digit;
  const BlockMask zero = zero_digits(block);
  const BlockMask joined1 = digit & digit >> 1;
  const BlockMask joined2 = joined1 & joined1 >> 1;
  const BlockMask joined4 = joined2 & joined2 >> 2;
  const BlockMask joined8 = joined4 & joined4 >> 4;
  const BlockMask last = digit & ~(digit >> 1);
  BlockMask marked = (joined1 & ~zero) | (last & block.not_flag_digit) |
                     joined8 | (digit & ~bits::lowest<BlockMask>(decided));
  marked |= marked >> 1 & joined1;
  marked |= marked >> 2 & joined2;
  marked |= marked >> 4 & joined4;
  return marked;
}

constexpr BlockView view_of(const BlockClasses& block, std::uint32_t decided) {
  BlockView view;
  const BlockMask last_digits = block.digit & ~(block.digit >> 1);
  // Zeros before a flag are rare: unless a number begins with a 0 and goes
  // on, every digit followed by another begins or continues a number of
  // several digits that is no plain flag, and marking those marks each such
  // number's first digit. (Zeros within a number, as in a group number of
  // 105, begin none.)
  const BlockMask followed_by_digit = block.digit & block.digit >> 1;
  const BlockMask zero = zero_digits(block);
  const BlockMask first_digits = block.digit & ~(block.digit << 1);
  const BlockMask other_numbers =
      (followed_by_digit & zero & first_digits) == 0
          ? followed_by_digit | (last_digits & block.not_flag_digit)
          : digits_of_other_numbers(block, decided);
  view.flags = last_digits & ~other_numbers;
  view.suffixes = block.suffix & view.flags << 1;
  // A plus sign directly before a flag's digits changes nothing.
  const BlockMask flag_digits =
      block.digit & ~other_numbers & bits::lowest<BlockMask>(decided);
  const BlockMask signs = block.plus & flag_digits >> 1;
  view.plain = (block.space | flag_digits | view.suffixes | signs) &
               bits::lowest<BlockMask>(decided);
  const BlockMask word = ~block.space;
  view.token_starts = word & ~(word << 1);
  view.token_ends = word & ~(word >> 1);
  return view;
}

// The plain pictures of a run: the bits of their flag digits, and where the
// run ends (the block's byte after it).
struct PlainPictures {
  BlockMask flags = 0;
  std::uint32_t end = 0;
};

// The plain picture entries from `from` (below the decided bytes) on. The
// byte at `from` is no x that directly follows a flag before it.
constexpr PlainPictures find_plain_pictures(const BlockView& view,
                                            std::uint32_t from) {
  const std::uint32_t run_end =
      from + bits::trailing_zeros(~(view.plain >> from));
  // The x of the run's last flag goes with it, wherever the run stops.
  const std::uint32_t end =
      run_end + static_cast<std::uint32_t>(view.suffixes >> run_end & 1u);
  return {view.flags & bits::lowest<BlockMask>(run_end) &
              ~bits::lowest<BlockMask>(from),
          end};
}

struct GroupHeaderTokens {
  friend bool operator==(const GroupHeaderTokens&,
                         const GroupHeaderTokens&) = default;

  bool found = false;
  bool cut = false;       // not found: the decided bytes end before the header
  std::uint32_t end = 0;  // the block's byte after the header
  // Where the group's first picture flag stands, its x not counted.
  std::uint32_t flag_at = 0;
  std::uint32_t flag_length = 0;
  // Where the identifiers stand in the block: id_first's first byte to
  // id_second's last, whitespace between them included.
  std::uint32_t ids_at = 0;
  std::uint32_t ids_length = 0;
  std::uint32_t id_first_length = 0;
  std::uint32_t id_second_at = 0;
};

// The block's top bit, past every decided byte: a search for the next start
// or end of a token, or the end of a number, that the decided bytes do not
// show finds it there.
inline constexpr BlockMask kBeyond = BlockMask{1} << (kBlockBytes - 1);

namespace header_tokens {

inline constexpr unsigned kTokens = 6;
enum Token : unsigned {
  kEntryValue,
  kGroupNumber,
  kPosition,
  kIdFirst,
  kIdSecond,
  kFirstFlag
};

// The block's bytes `first` to `last`, both included; last below
// kBlockBytes - 1.
constexpr BlockMask span(unsigned first, unsigned last) {
  return bits::lowest<BlockMask>(last + 1) & ~bits::lowest<BlockMask>(first);
}

// The bytes that are neither digits nor whitespace: within a group header
// only those that its shape allows may be among them.
constexpr BlockMask neither_digit_nor_space(const BlockClasses& classes) {
  return ~(classes.digit | classes.space);
}

}  // namespace header_tokens

// What a header whose checks pass gives: its tokens' first and last bytes,
// and its flag's digits from flag_first to flag_last.
constexpr GroupHeaderTokens tokens_at(const unsigned* first,
                                      const unsigned* last, unsigned flag_first,
                                      unsigned flag_last) {
  using namespace header_tokens;
  GroupHeaderTokens header;
  header.found = true;
  header.end = last[kFirstFlag] + 1;
  header.flag_at = flag_first;
  header.flag_length = flag_last - flag_first + 1;
  header.ids_at = first[kIdFirst];
  header.ids_length = last[kIdSecond] - first[kIdFirst] + 1;
  header.id_first_length = last[kIdFirst] - first[kIdFirst] + 1;
  header.id_second_at = first[kIdSecond];
  return header;
}

// The checks of a header whose tokens are found, and what they give.
inline GroupHeaderTokens check_group_header(const BlockClasses& classes,
                                            const unsigned char* block,
                                            std::uint32_t from,
                                            const unsigned* first,
                                            const unsigned* last) {
  using namespace header_tokens;
  GroupHeaderTokens header;

  // Between the 7 and the flag's end only digits and whitespace may stand,
  // but for the position's hexadecimal letters, the x of its 0x prefix, a
  // plus sign before the flag and the x after it.
  const unsigned position = first[kPosition];
  const bool prefixed =
      block[position] == '0' && is_hex_prefix_letter(block[position + 1]);
  const unsigned plus = block[first[kFirstFlag]] == kPlusSign ? 1 : 0;
  const unsigned suffixed = block[last[kFirstFlag]] == kFlagSuffix ? 1 : 0;
  const unsigned flag_first = first[kFirstFlag] + plus;
  const unsigned flag_last = last[kFirstFlag] - suffixed;
  const BlockMask others =
      span(from + 1, last[kFirstFlag]) & neither_digit_nor_space(classes);
  const BlockMask allowed =
      (span(position, last[kPosition]) & classes.hex_letter) |
      BlockMask{prefixed} << (position + 1) |
      BlockMask{plus} << first[kFirstFlag] |
      BlockMask{suffixed} << last[kFirstFlag];
  if ((others & ~allowed) != 0 ||
      position + (prefixed ? 2 : 0) > last[kPosition] ||
      flag_last < flag_first) {
    return header;
  }

  return tokens_at(first, last, flag_first, flag_last);
}

// The token layout of the last header read: where its tokens begin and end
// from its 7. The next header usually has the same, and then needs no
// search for its tokens. All positions are counted from the 7.
struct HeaderLayout {
  bool recorded = false;  // false until a header of this scan is read
  std::uint32_t span = 0;
  BlockMask starts = 0;
  BlockMask ends = 0;
  unsigned first[header_tokens::kTokens] = {};
  unsigned last[header_tokens::kTokens] = {};
  // The bytes of the position, and the tokens of a header of this layout
  // whose only bytes other than digits and whitespace are hexadecimal
  // letters there: one with no 0x prefix, no plus sign and no x at its
  // flag, which passes every check of check_group_header.
  BlockMask position = 0;
  GroupHeaderTokens bare;
};

// A header's tokens found `by` bytes further on in the block.
constexpr GroupHeaderTokens moved_by(GroupHeaderTokens header,
                                     std::uint32_t by) {
  header.end += by;
  header.flag_at += by;
  header.ids_at += by;
  header.id_second_at += by;
  return header;
}

// Whether the block's bytes from `from` on, as many as the layout spans
// (all decided), have the layout's token starts and ends and a 7 first.
inline bool in_layout(const BlockView& view, const unsigned char* block,
                      std::uint32_t from, const HeaderLayout& layout) {
  const BlockMask window = bits::lowest<BlockMask>(layout.span);
  return (((view.token_starts >> from) | 1u) & window) == layout.starts &&
         ((view.token_ends >> from) & window) == layout.ends &&
         block[from] == kGroupHeaderDigit;
}

// Whether a header in the layout at `from` has no bytes but digits,
// whitespace and hexadecimal letters in its position: then it is the
// layout's bare header, which passes every check.
inline bool only_position_letters(const BlockClasses& classes,
                                  std::uint32_t from,
                                  const HeaderLayout& layout) {
  const BlockMask window = bits::lowest<BlockMask>(layout.span);
  const BlockMask others =
      header_tokens::neither_digit_nor_space(classes) >> from & window;
  return (others & ~(layout.position & classes.hex_letter >> from)) == 0;
}

// A header at `from` in the last one's layout, which it has.
inline GroupHeaderTokens read_in_layout(const BlockClasses& classes,
                                        const unsigned char* block,
                                        std::uint32_t from,
                                        const HeaderLayout& layout) {
  using namespace header_tokens;
  if (only_position_letters(classes, from, layout)) {
    return moved_by(layout.bare, from);
  }
  unsigned first[kTokens];
  unsigned last[kTokens];
  for (unsigned i = 0; i < kTokens; ++i) {
    first[i] = from + layout.first[i];
    last[i] = from + layout.last[i];
  }
  return check_group_header(classes, block, from, first, last);
}

// Each of the six tokens' first and last byte, from the 7 at `from` on.
// The 7 starts a token even right after an x; kBeyond stands for the
// starts and ends that the block does not show, so that a header with
// fewer tokens ends past the decided bytes.
struct TokenBounds {
  unsigned first[header_tokens::kTokens];
  unsigned last[header_tokens::kTokens];
};
inline TokenBounds token_bounds(const BlockView& view, std::uint32_t from,
                                std::uint32_t decided) {
  BlockMask next_start = (view.token_starts & bits::lowest<BlockMask>(decided) &
                          ~bits::lowest<BlockMask>(from + 1)) |
                         BlockMask{1} << from | kBeyond;
  BlockMask next_end =
      (view.token_ends & ~bits::lowest<BlockMask>(from)) | kBeyond;
  TokenBounds tokens;
  for (unsigned i = 0; i < header_tokens::kTokens; ++i) {
    tokens.first[i] = bits::trailing_zeros(next_start | kBeyond);
    tokens.last[i] = bits::trailing_zeros(next_end | kBeyond);
    next_start &= next_start - 1;
    next_end &= next_end - 1;
  }
  return tokens;
}

// Keeps the layout of the header found at `from`, for the next one.
inline void record_layout(const BlockView& view, std::uint32_t from,
                          const TokenBounds& tokens, HeaderLayout& layout) {
  using namespace header_tokens;
  layout.recorded = true;
  layout.span = tokens.last[kFirstFlag] - from + 1;
  const BlockMask window = bits::lowest<BlockMask>(layout.span);
  layout.starts = ((view.token_starts >> from) | 1u) & window;
  layout.ends = (view.token_ends >> from) & window;
  for (unsigned i = 0; i < kTokens; ++i) {
    layout.first[i] = tokens.first[i] - from;
    layout.last[i] = tokens.last[i] - from;
  }
  layout.position =
      span(tokens.first[kPosition], tokens.last[kPosition]) >> from;
  layout.bare =
      moved_by(tokens_at(tokens.first, tokens.last, tokens.first[kFirstFlag],
                         tokens.last[kFirstFlag]),
               0 - from);
}

// The group header whose 7 is the block's byte `from` (below `decided`).
inline GroupHeaderTokens read_group_header(const BlockClasses& classes,
                                           const BlockView& view,
                                           const unsigned char* block,
                                           std::uint32_t from,
                                           std::uint32_t decided,
                                           HeaderLayout& layout) {
  using namespace header_tokens;
  GroupHeaderTokens header;
  // A header of the last one's layout that the decided bytes cut off is
  // read from a block that starts at it, without a search here.
  if (layout.recorded && from + layout.span > decided && from != 0) {
    header.cut = true;
    return header;
  }
  if (layout.recorded && from + layout.span <= decided &&
      in_layout(view, block, from, layout)) {
    return read_in_layout(classes, block, from, layout);
  }
  const TokenBounds tokens = token_bounds(view, from, decided);
  if (tokens.last[kEntryValue] != from || block[from] != kGroupHeaderDigit) {
    return header;
  }
  if (tokens.last[kFirstFlag] >= decided) {
    header.cut = true;
    return header;
  }
  header = check_group_header(classes, block, from, tokens.first, tokens.last);
  if (header.found) record_layout(view, from, tokens, layout);
  return header;
}

// A number of one or more decimal digits, after an optional plus sign, as
// the block's byte `from` (below `decided`) starts it: its value modulo
// 2^32 and the byte after it.
struct NumberToken {
  bool found = false;
  bool cut = false;  // not found: the decided bytes end within the number
  std::uint32_t end = 0;
  std::uint32_t value = 0;
};
inline NumberToken read_number_token(const BlockClasses& classes,
                                     const unsigned char* block,
                                     std::uint32_t from,
                                     std::uint32_t decided) {
  NumberToken number;
  // A plus sign before the digits changes nothing; a minus sign would make
  // the value negative, an end value, which is the walk's to report.
  const std::uint32_t digits = from + (block[from] == kPlusSign ? 1 : 0);
  if (digits >= decided || (classes.digit >> digits & 1u) == 0) return number;
  const std::uint32_t length =
      bits::trailing_zeros(~(classes.digit >> digits) | kBeyond);
  // The byte after the number must be a decided one, so that it ends it.
  if (digits + length >= decided) {
    number.cut = true;
    return number;
  }
  number.found = true;
  number.end = digits + length;
  number.value = decimal_value(block + digits, length);
  return number;
}

// The first picture flag of a header that read_group_header found.
inline std::uint32_t first_flag_of(const GroupHeaderTokens& header,
                                   const unsigned char* block) {
  return decimal_value(block + header.flag_at, header.flag_length);
}

// The identifier pair of a header that read_group_header found.
inline IdentifierPair ids_of(const GroupHeaderTokens& header,
                             const unsigned char* block) {
  const std::uint32_t id_second_length =
      header.ids_at + header.ids_length - header.id_second_at;
  return {static_cast<std::int32_t>(
              decimal_value(block + header.ids_at, header.id_first_length)),
          static_cast<std::int32_t>(
              decimal_value(block + header.id_second_at, id_second_length))};
}

// The bytes of a header's identifiers, when they are few enough to compare
// at once: two headers whose identifiers are spelt alike carry the same
// pair. Zero length stands for "no spelling kept".
struct IdSpelling {
  std::uint64_t bytes = 0;
  std::uint32_t length = 0;

  static IdSpelling of(const GroupHeaderTokens& header,
                       const unsigned char* block) {
    return at(block + header.ids_at, header.ids_length);
  }
  // The `length` bytes at p, whose eight bytes are loadable.
  static IdSpelling at(const unsigned char* p, std::uint32_t length) {
    if (std::endian::native != std::endian::little || length > 8) return {};
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const std::uint64_t kept = length == 8
                                   ? ~std::uint64_t{0}
                                   : bits::lowest<std::uint64_t>(8 * length);
    return {word & kept, length};
  }
  bool same_as(const IdSpelling& other) const {
    return length != 0 && length == other.length && bytes == other.bytes;
  }
};

}  // namespace parseqvm

#endif
