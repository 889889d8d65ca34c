// The reference kernel set: a byte at a time, by the format's character
// classes. It runs on every processor, and every other set must give
// exactly what it gives.
#include "format/grammar.h"
#include "format/picture_flag.h"
#include "kernels/bit_tricks.h"
#include "kernels/generic/entry_scan.h"
#include "kernels/kernel_set.h"

namespace parseqvm {
namespace {

BlockClasses classify(const unsigned char* block) {
  BlockClasses classes;
  for (unsigned i = 0; i < kBlockBytes; ++i) {
    const unsigned char c = block[i];
    const BlockMask bit = BlockMask{1} << i;
    if (is_space(c)) classes.space |= bit;
    if (is_digit(c)) classes.digit |= bit;
    if (is_hex_digit(c) && !is_digit(c)) classes.hex_letter |= bit;
    if (c == kFlagSuffix) classes.suffix |= bit;
    if (c == kPlusSign) classes.plus |= bit;
    // A digit's value as a flag: whether it is one, and its picture bits.
    // `odd` is the byte's bit 0 for every byte, as the other sets find it;
    // for a digit it is the flag's repeat_first_field.
    const auto value = static_cast<std::uint32_t>(c - '0');
    if (is_digit(c) && !is_picture_flag_value(value)) {
      classes.not_flag_digit |= bit;
    }
    if ((c & 1u) != 0) classes.odd |= bit;
    if (is_digit(c) && top_field_first(value)) classes.two_or_more |= bit;
  }
  return classes;
}

PictureBits picture_bits(BlockMask odd, BlockMask two_or_more,
                         BlockMask flags) {
  PictureBits pictures;
  for (; flags != 0; flags &= flags - 1) {
    const unsigned at = bits::trailing_zeros(flags);
    const BlockMask repeats = odd >> at & 1u;
    const BlockMask top_first = two_or_more >> at & 1u;
    const BlockMask picture_class = repeats * PictureClass::kRepeatFirstField |
                                    top_first * PictureClass::kTopFieldFirst;
    pictures.classes |= picture_class << (PictureClass::kBits * pictures.count);
    ++pictures.count;
    pictures.repeat_tops |= (top_first & repeats) << pictures.repeats;
    pictures.repeats += static_cast<std::uint32_t>(repeats);
  }
  return pictures;
}

void scan(const unsigned char* start, const unsigned char* end,
          EntryEvents& events, const PictureSink& sink) {
  scan_entries<classify, picture_bits>(start, end, events, sink);
}

}  // namespace

const KernelSet kFallbackKernels = {"fallback", classify, picture_bits, scan};

}  // namespace parseqvm
