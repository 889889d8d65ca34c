// The AVX2 kernel set: 32 bytes a step, two steps per block, each byte's
// classes from two nibble lookups in tables computed from the classes
// (kernels/nibble_tables.h), and the pictures' bits gathered with
// BMI2. Chosen only where PEXT is fast (see selection.cpp), in 32-bit builds
// as in 64-bit ones: a block is then one 32-byte step, in one register.
#include <immintrin.h>

#include "common/bit_tricks.h"
#include "format/picture_flag.h"
#include "kernels/byte_classes.h"
#include "kernels/generic/entry_scan.h"
#include "kernels/kernel_set.h"
#include "kernels/nibble_tables.h"

#define PARSEQVM_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))
// The set's entry points realign the stack: a 32-bit caller guarantees only
// 4-byte alignment, and AVX2 spills need more.
#if defined(__i386__)
#define PARSEQVM_AVX2_ENTRY \
  __attribute__((target("avx2,bmi,bmi2,popcnt"), force_align_arg_pointer))
#else
#define PARSEQVM_AVX2_ENTRY PARSEQVM_AVX2
#endif

namespace parseqvm {
namespace {

PARSEQVM_AVX2 inline __m256i table(const unsigned char (&entries)[16]) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries)));
}

PARSEQVM_AVX2 inline __m256i splat(unsigned char c) {
  return _mm256_set1_epi8(static_cast<char>(c));
}

// Bit 7 of each byte set when the byte is in the class, from its class
// bits. A class of one bit is shifted there within every 16-bit lane, and
// no bit of a byte's neighbour reaches its bit 7. A class of several bits,
// none of them bit 7, is there when adding 0x7F to them carries into it,
// which it does unless all are clear.
template <ByteClass kClass>
PARSEQVM_AVX2 inline __m256i class_in_top_bit(__m256i bits) {
  constexpr unsigned kBits = kNibbleTables.class_bits[kClass];
  if constexpr ((kBits & (kBits - 1)) == 0) {
    constexpr int kShift = 7 - __builtin_ctz(kBits);
    return _mm256_slli_epi16(bits, kShift);
  } else {
    return _mm256_add_epi8(
        _mm256_and_si256(bits, splat(static_cast<unsigned char>(kBits))),
        splat(0x7F));
  }
}

// PEXT and POPCNT on the block's word, whichever width it has.
#if defined(__x86_64__)
PARSEQVM_AVX2 inline std::uint64_t gathered(std::uint64_t bits,
                                            std::uint64_t where) {
  return _pext_u64(bits, where);
}
PARSEQVM_AVX2 inline std::uint32_t ones(std::uint64_t bits) {
  return static_cast<std::uint32_t>(_mm_popcnt_u64(bits));
}
#else
PARSEQVM_AVX2 inline std::uint32_t gathered(std::uint32_t bits,
                                            std::uint32_t where) {
  return _pext_u32(bits, where);
}
PARSEQVM_AVX2 inline std::uint32_t ones(std::uint32_t bits) {
  return static_cast<std::uint32_t>(_mm_popcnt_u32(bits));
}
#endif

PARSEQVM_AVX2 inline BlockMask mask_of(__m256i bytes, unsigned lane) {
  return static_cast<BlockMask>(
             static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes)))
         << (32 * lane);
}

PARSEQVM_AVX2_ENTRY BlockClasses classify(const unsigned char* block) {
  BlockClasses classes;
  const __m256i by_low = table(kNibbleTables.by_low_nibble);
  const __m256i by_high = table(kNibbleTables.by_high_nibble);
  const __m256i nibble = splat(0x0F);
  for (unsigned lane = 0; lane < kBlockBytes / 32; ++lane) {
    const __m256i c =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * lane));
    const __m256i low = _mm256_and_si256(c, nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(c, 4), nibble);
    const __m256i bits = _mm256_and_si256(_mm256_shuffle_epi8(by_low, low),
                                          _mm256_shuffle_epi8(by_high, high));
    classes.space |= mask_of(class_in_top_bit<kSpaceByte>(bits), lane);
    classes.digit |= mask_of(class_in_top_bit<kDigitByte>(bits), lane);
    classes.hex_letter |= mask_of(class_in_top_bit<kHexLetterByte>(bits), lane);
    classes.suffix |= mask_of(class_in_top_bit<kFlagSuffixByte>(bits), lane);
    classes.plus |= mask_of(class_in_top_bit<kPlusSignByte>(bits), lane);
    classes.not_flag_digit |=
        mask_of(class_in_top_bit<kNotFlagDigitByte>(bits), lane);
    classes.top_field_first |=
        mask_of(class_in_top_bit<kTopFieldFirstDigitByte>(bits), lane);
    // Each byte's bit 0, moved up to its bit 7.
    classes.repeat_first_field |= mask_of(_mm256_slli_epi16(c, 7), lane);
  }
  return classes;
}

PARSEQVM_AVX2_ENTRY PictureBits picture_bits(BlockMask repeat_first_field,
                                             BlockMask top_field_first,
                                             BlockMask flags) {
  const BlockMask repeating = flags & repeat_first_field;
  return {ones(flags), gathered(repeat_first_field, flags),
          gathered(top_field_first, flags), ones(repeating),
          gathered(top_field_first, repeating)};
}

PARSEQVM_AVX2_ENTRY __attribute__((flatten)) void scan(
    const unsigned char* start, const unsigned char* end, EntryEvents& events,
    const PictureSink& sink) {
  scan_entries<classify, picture_bits>(start, end, events, sink);
}

}  // namespace

const KernelSet kAvx2Kernels = {"avx2", classify, picture_bits, scan};

}  // namespace parseqvm
