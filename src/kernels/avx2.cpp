// The AVX2 kernel set: 32 bytes a step, two steps per block, each byte's
// classes from two nibble lookups, and the pictures' bits gathered with
// BMI2. Chosen only where PEXT is fast (see selection.cpp).
#include <immintrin.h>

#include "format/grammar.h"
#include "format/picture_flag.h"
#include "kernels/bit_tricks.h"
#include "kernels/generic/entry_scan.h"
#include "kernels/kernel_set.h"

#define PARSEQVM_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))

namespace parseqvm {
namespace {

// Each byte's classes as bits of one byte, from two table lookups: one by
// the byte's low nibble, one by its high nibble, and the AND of the two.
// Every class is a set of low nibbles under a set of high nibbles, so a
// class bit survives the AND exactly for the bytes of the class:
enum ClassBit : unsigned {
  kControlSpace,   // 0x09-0x0D: high 0, low 9-D
  kBlank,          // 0x20: high 2, low 0
  kDigit,          // '0'-'9': high 3, low 0-9
  kHexLetter,      // 'A'-'F', 'a'-'f': high 4 or 6, low 1-6
  kSuffix,         // 'x': high 7, low 8
  kNotFlagDigit,   // '7', '9': high 3, low 7 or 9
  kTopFirstDigit,  // '2'-'9': high 3, low 2-9
  kPlus            // '+': high 2, low B
};
constexpr unsigned char bit(ClassBit b) {
  return static_cast<unsigned char>(1u << b);
}
constexpr unsigned char kByLowNibble[16] = {
    bit(kBlank) | bit(kDigit),
    bit(kDigit) | bit(kHexLetter),
    bit(kDigit) | bit(kHexLetter) | bit(kTopFirstDigit),
    bit(kDigit) | bit(kHexLetter) | bit(kTopFirstDigit),
    bit(kDigit) | bit(kHexLetter) | bit(kTopFirstDigit),
    bit(kDigit) | bit(kHexLetter) | bit(kTopFirstDigit),
    bit(kDigit) | bit(kHexLetter) | bit(kTopFirstDigit),
    bit(kDigit) | bit(kNotFlagDigit) | bit(kTopFirstDigit),
    bit(kDigit) | bit(kSuffix) | bit(kTopFirstDigit),
    bit(kControlSpace) | bit(kDigit) | bit(kNotFlagDigit) | bit(kTopFirstDigit),
    bit(kControlSpace),
    bit(kControlSpace) | bit(kPlus),
    bit(kControlSpace),
    bit(kControlSpace),
    0,
    0};
constexpr unsigned char kByHighNibble[16] = {
    bit(kControlSpace),
    0,
    bit(kBlank) | bit(kPlus),
    bit(kDigit) | bit(kNotFlagDigit) | bit(kTopFirstDigit),
    bit(kHexLetter),
    0,
    bit(kHexLetter),
    bit(kSuffix),
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0};

PARSEQVM_AVX2 inline __m256i table(const unsigned char (&entries)[16]) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries)));
}

PARSEQVM_AVX2 inline __m256i splat(unsigned char c) {
  return _mm256_set1_epi8(static_cast<char>(c));
}

// Bit 7 of each byte is the class bit `b`: the shift moves it there within
// every 16-bit lane, and no bit of a byte's neighbour reaches its bit 7.
PARSEQVM_AVX2 inline __m256i class_to_top(__m256i classes, ClassBit b) {
  return _mm256_slli_epi16(classes, static_cast<int>(7 - b));
}

PARSEQVM_AVX2 inline BlockMask mask_of(__m256i bytes, unsigned lane) {
  return static_cast<BlockMask>(
             static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes)))
         << (32 * lane);
}

PARSEQVM_AVX2 BlockClasses classify(const unsigned char* block) {
  BlockClasses classes;
  const __m256i by_low = table(kByLowNibble);
  const __m256i by_high = table(kByHighNibble);
  const __m256i nibble = splat(0x0F);
  for (unsigned lane = 0; lane < kBlockBytes / 32; ++lane) {
    const __m256i c =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * lane));
    const __m256i low = _mm256_and_si256(c, nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(c, 4), nibble);
    const __m256i bits = _mm256_and_si256(_mm256_shuffle_epi8(by_low, low),
                                          _mm256_shuffle_epi8(by_high, high));
    // Either space bit: adding 127 to the two bits sets bit 7 unless both
    // are clear.
    const __m256i space = _mm256_add_epi8(
        _mm256_and_si256(bits, splat(bit(kControlSpace) | bit(kBlank))),
        splat(0x7F));
    classes.space |= mask_of(space, lane);
    classes.digit |= mask_of(class_to_top(bits, kDigit), lane);
    classes.hex_letter |= mask_of(class_to_top(bits, kHexLetter), lane);
    classes.suffix |= mask_of(class_to_top(bits, kSuffix), lane);
    classes.plus |= mask_of(class_to_top(bits, kPlus), lane);
    classes.not_flag_digit |= mask_of(class_to_top(bits, kNotFlagDigit), lane);
    classes.two_or_more |= mask_of(class_to_top(bits, kTopFirstDigit), lane);
    classes.odd |= mask_of(_mm256_slli_epi16(c, 7), lane);
  }
  return classes;
}

PARSEQVM_AVX2 PictureBits picture_bits(BlockMask odd, BlockMask two_or_more,
                                       BlockMask flags) {
  const BlockMask repeating = flags & odd;
  return {
      static_cast<std::uint32_t>(_mm_popcnt_u64(flags)),
      _pdep_u64(_pext_u64(odd, flags), PictureClass::kRepeatFirstFieldOfEach) |
          _pdep_u64(_pext_u64(two_or_more, flags),
                    PictureClass::kTopFieldFirstOfEach),
      static_cast<std::uint32_t>(_mm_popcnt_u64(repeating)),
      _pext_u64(two_or_more, repeating)};
}

PARSEQVM_AVX2 __attribute__((flatten)) void scan(const unsigned char* start,
                                                 const unsigned char* end,
                                                 EntryEvents& events,
                                                 const PictureSink& sink) {
  scan_entries<classify, picture_bits>(start, end, events, sink);
}

}  // namespace

const KernelSet kAvx2Kernels = {"avx2", classify, picture_bits, scan};

}  // namespace parseqvm
