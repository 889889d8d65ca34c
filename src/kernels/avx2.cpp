// The AVX2 kernel set: 32 bytes per compare, two compares per block, and
// the pictures' bits gathered with BMI2. Chosen only where PEXT is fast
// (see selection.cpp).
#include <immintrin.h>

#include "framemap/grammar.h"
#include "framemap/picture_flag.h"
#include "kernels/bit_tricks.h"
#include "kernels/kernel_set.h"

#define PARSEQVM_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))

namespace parseqvm {
namespace {

PARSEQVM_AVX2 inline __m256i splat(unsigned char c) {
  return _mm256_set1_epi8(static_cast<char>(c));
}

// x <= limit, unsigned, in every byte.
PARSEQVM_AVX2 inline __m256i at_most(__m256i x, unsigned char limit) {
  return _mm256_cmpeq_epi8(_mm256_min_epu8(x, splat(limit)), x);
}

PARSEQVM_AVX2 inline BlockMask mask_of(__m256i bytes, unsigned lane) {
  return static_cast<BlockMask>(
             static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes)))
         << (32 * lane);
}

PARSEQVM_AVX2 BlockClasses classify(const unsigned char* block) {
  BlockClasses classes;
  for (unsigned lane = 0; lane < kBlockBytes / 32; ++lane) {
    const __m256i c =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * lane));
    const __m256i space =
        _mm256_or_si256(_mm256_cmpeq_epi8(c, splat(' ')),
                        at_most(_mm256_sub_epi8(c, splat('\t')), '\r' - '\t'));
    const __m256i digit = at_most(_mm256_sub_epi8(c, splat('0')), 9);
    const __m256i not_flag_digit =
        _mm256_or_si256(_mm256_cmpeq_epi8(c, splat('0' + kGroupHeaderValue)),
                        _mm256_cmpeq_epi8(c, splat('0' + kFirstEndValue)));
    classes.space |= mask_of(space, lane);
    classes.digit |= mask_of(digit, lane);
    const __m256i letter =
        _mm256_sub_epi8(_mm256_or_si256(c, splat(0x20)), splat('a'));
    classes.hex_letter |= mask_of(at_most(letter, 'f' - 'a'), lane);
    classes.suffix |= mask_of(_mm256_cmpeq_epi8(c, splat(kFlagSuffix)), lane);
    classes.not_flag_digit |= mask_of(not_flag_digit, lane);
    classes.odd |= mask_of(_mm256_slli_epi16(c, 7), lane);
    classes.two_or_more |=
        mask_of(_mm256_cmpeq_epi8(_mm256_max_epu8(c, splat('2')), c), lane);
  }
  return classes;
}

PARSEQVM_AVX2 PictureBits picture_bits(BlockMask odd, BlockMask two_or_more,
                                       BlockMask flags) {
  return {
      static_cast<std::uint32_t>(_mm_popcnt_u64(flags)),
      _pdep_u64(_pext_u64(odd, flags), PictureClass::kRepeatFirstFieldOfEach) |
          _pdep_u64(_pext_u64(two_or_more, flags),
                    PictureClass::kTopFieldFirstOfEach)};
}

PARSEQVM_AVX2 __attribute__((flatten)) void scan(const unsigned char* start,
                                                 const unsigned char* end,
                                                 std::uint32_t most_pictures,
                                                 EntryEvents& events) {
  scan_entries<classify, picture_bits>(start, end, most_pictures, events);
}

}  // namespace

const KernelSet kAvx2Kernels = {"avx2", classify, picture_bits, scan};

}  // namespace parseqvm
