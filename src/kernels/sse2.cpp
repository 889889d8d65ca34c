// The SSE2 kernel set: 16 bytes per compare, each class by a compare per
// range of its byte values (kernels/byte_ranges.h). SSE2 has no unsigned
// byte compare, so a range test x <= limit is written as min(x, limit) == x.
#include <emmintrin.h>

#include "common/bit_tricks.h"
#include "format/picture_flag.h"
#include "kernels/byte_classes.h"
#include "kernels/byte_ranges.h"
#include "kernels/generic/entry_scan.h"
#include "kernels/kernel_set.h"

#define PARSEQVM_SSE2 __attribute__((target("sse2")))
// The set's entry points realign the stack: a 32-bit caller guarantees only
// 4-byte alignment, and SSE2 spills need 16.
#define PARSEQVM_SSE2_ENTRY \
  __attribute__((target("sse2"), force_align_arg_pointer))

namespace parseqvm {
namespace {

PARSEQVM_SSE2 inline __m128i splat(unsigned char c) {
  return _mm_set1_epi8(static_cast<char>(c));
}

// x <= limit, unsigned, in every byte.
PARSEQVM_SSE2 inline __m128i at_most(__m128i x, unsigned char limit) {
  return _mm_cmpeq_epi8(_mm_min_epu8(x, splat(limit)), x);
}

PARSEQVM_SSE2 inline BlockMask mask_of(__m128i bytes, unsigned lane) {
  return static_cast<BlockMask>(static_cast<unsigned>(_mm_movemask_epi8(bytes)))
         << (16 * lane);
}

// The bytes in one range of values, compared as unsigned.
PARSEQVM_SSE2 inline __m128i in_range(__m128i c, ByteRange range) {
  if (range.first == range.last) return _mm_cmpeq_epi8(c, splat(range.first));
  if (range.first == 0) return at_most(c, range.last);
  return at_most(_mm_sub_epi8(c, splat(range.first)),
                 static_cast<unsigned char>(range.last - range.first));
}

// The bytes of a class, by the ranges computed from it.
template <ByteClass kClass>
PARSEQVM_SSE2 inline __m128i class_bytes(__m128i c) {
  constexpr RangeTest kTest = range_test_of(kClass);
  const __m128i tested =
      kTest.set_bits == 0 ? c : _mm_or_si128(c, splat(kTest.set_bits));
  __m128i in = in_range(tested, kTest.ranges[0]);
  for (unsigned i = 1; i < kTest.count; ++i) {
    in = _mm_or_si128(in, in_range(tested, kTest.ranges[i]));
  }
  return in;
}

PARSEQVM_SSE2_ENTRY BlockClasses classify(const unsigned char* block) {
  BlockClasses classes;
  for (unsigned lane = 0; lane < kBlockBytes / 16; ++lane) {
    const __m128i c =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * lane));
    classes.space |= mask_of(class_bytes<kSpaceByte>(c), lane);
    classes.digit |= mask_of(class_bytes<kDigitByte>(c), lane);
    classes.hex_letter |= mask_of(class_bytes<kHexLetterByte>(c), lane);
    classes.suffix |= mask_of(class_bytes<kFlagSuffixByte>(c), lane);
    classes.plus |= mask_of(class_bytes<kPlusSignByte>(c), lane);
    classes.not_flag_digit |= mask_of(class_bytes<kNotFlagDigitByte>(c), lane);
    classes.top_field_first |=
        mask_of(class_bytes<kTopFieldFirstDigitByte>(c), lane);
    // Each byte's bit 0, moved up to its bit 7.
    classes.repeat_first_field |= mask_of(_mm_slli_epi16(c, 7), lane);
  }
  return classes;
}

// Without BMI2 the bits are gathered one flag at a time. Flags that stand
// every other byte, as in a file of one-digit entries with one-byte line
// ends, are gathered at once by packing every other bit.
PARSEQVM_SSE2_ENTRY PictureBits picture_bits(BlockMask repeat_first_field,
                                             BlockMask top_field_first,
                                             BlockMask flags) {
  if (flags == 0) return {};
  PictureBits pictures;
  pictures.count = bits::count_ones(flags);
  const unsigned first = bits::trailing_zeros(flags);
  if (flags >> first ==
      bits::every_other_bit<BlockMask>(2 * pictures.count - 1)) {
    const BlockMask kept = bits::lowest<BlockMask>(pictures.count);
    pictures.repeat_first_field =
        bits::even_bits_packed(repeat_first_field >> first) & kept;
    pictures.top_field_first =
        bits::even_bits_packed(top_field_first >> first) & kept;
  } else {
    for (unsigned i = 0; flags != 0; flags &= flags - 1, ++i) {
      const unsigned at = bits::trailing_zeros(flags);
      pictures.repeat_first_field |= (repeat_first_field >> at & 1u) << i;
      pictures.top_field_first |= (top_field_first >> at & 1u) << i;
    }
  }
  // The top_field_first bits of the pictures that repeat their first field,
  // one such picture at a time.
  for (BlockMask repeating = pictures.repeat_first_field; repeating != 0;
       repeating &= repeating - 1) {
    const unsigned at = bits::trailing_zeros(repeating);
    pictures.repeat_tops |= (pictures.top_field_first >> at & 1u)
                            << pictures.repeats;
    ++pictures.repeats;
  }
  return pictures;
}

PARSEQVM_SSE2_ENTRY __attribute__((flatten)) void scan(
    const unsigned char* start, const unsigned char* end, EntryEvents& events,
    const PictureSink& sink) {
  scan_entries<classify, picture_bits>(start, end, events, sink);
}

}  // namespace

const KernelSet kSse2Kernels = {"sse2", classify, picture_bits, scan};

}  // namespace parseqvm
