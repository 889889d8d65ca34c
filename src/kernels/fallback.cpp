// The reference kernel set: a byte at a time, by the byte classes
// (kernels/byte_classes.h). It runs on every processor, and every other set
// must give exactly what it gives.
#include "common/bit_tricks.h"
#include "format/picture_flag.h"
#include "kernels/byte_classes.h"
#include "kernels/generic/entry_scan.h"
#include "kernels/kernel_set.h"

namespace parseqvm {
namespace {

// Sets bit i of each mask from byte i, so the lowest bit is the block's first byte. Masks may
// overlap: a 7 sets both digit and not_flag_digit. All kBlockBytes bytes are read, so a shorter
// tail needs that much readable memory.
BlockClasses classify(const unsigned char* block) {
  BlockClasses classes;
  for (unsigned i = 0; i < kBlockBytes; ++i) {
    const unsigned char c = block[i];
    const BlockMask bit = BlockMask{1} << i;
    if (in_class(kSpaceByte, c)) classes.space |= bit;
    if (in_class(kDigitByte, c)) classes.digit |= bit;
    if (in_class(kHexLetterByte, c)) classes.hex_letter |= bit;
    if (in_class(kFlagSuffixByte, c)) classes.suffix |= bit;
    if (in_class(kPlusSignByte, c)) classes.plus |= bit;
    if (in_class(kNotFlagDigitByte, c)) classes.not_flag_digit |= bit;
    if (in_class(kTopFieldFirstDigitByte, c)) classes.top_field_first |= bit;
    // Set for non-digits too, so it means something only where another mask picks out a digit.
    if (repeat_first_field_bit(c)) classes.repeat_first_field |= bit;
  }
  return classes;
}

// Packs the bits found at the flags' positions into consecutive picture bits, lowest flag first.
// With flags 10100, repeat_first_field 10000 and top_field_first 10100 (binary), the result has
// count 2, repeat_first_field 10, top_field_first 11, repeats 1 and repeat_tops 1.
PictureBits picture_bits(BlockMask repeat_first_field,
                         BlockMask top_field_first, BlockMask flags) {
  PictureBits pictures;
  for (; flags != 0; flags &= flags - 1) {
    const unsigned at = bits::trailing_zeros(flags);
    const BlockMask repeats = repeat_first_field >> at & 1u;
    const BlockMask top_first = top_field_first >> at & 1u;
    pictures.repeat_first_field |= repeats << pictures.count;
    pictures.top_field_first |= top_first << pictures.count;
    ++pictures.count;
    // Must precede the increment of repeats, which is the next free place; a picture without a
    // repeat adds a zero and takes no place.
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

// Filled by position, so the order must follow KernelSet's members.
const KernelSet kFallbackKernels = {"fallback", classify, picture_bits, scan};

}  // namespace parseqvm
