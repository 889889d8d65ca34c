// The AVX-512 kernel set (with BW, on x86-64): a whole 64-byte block in one
// register, each byte's classes from the same two nibble lookups as the
// AVX2 set (kernels/nibble_tables.h), and every class's mask straight from
// one byte test into a mask register, with no moving of bits into place.
// The pictures' bits are gathered with BMI2. Chosen only where PEXT is fast
// (see selection.cpp).
#include <immintrin.h>

#include "kernels/byte_classes.h"
#include "kernels/generic/entry_scan.h"
#include "kernels/kernel_set.h"
#include "kernels/nibble_tables.h"

#define PARSEQVM_AVX512 \
  __attribute__((target("avx512f,avx512bw,bmi,bmi2,popcnt")))

namespace parseqvm {
namespace {

static_assert(kBlockBytes == 64, "the set takes a block in one register");

// A nibble table in each of the register's four 16-byte lanes, where the
// byte shuffle looks it up.
struct WideTable {
  unsigned char bytes[64] = {};
};
constexpr WideTable in_every_lane(const unsigned char (&entries)[16]) {
  WideTable wide;
  for (unsigned i = 0; i < 64; ++i) wide.bytes[i] = entries[i % 16];
  return wide;
}
constexpr WideTable kByLowNibble = in_every_lane(kNibbleTables.by_low_nibble);
constexpr WideTable kByHighNibble = in_every_lane(kNibbleTables.by_high_nibble);

PARSEQVM_AVX512 inline __m512i table(const WideTable& wide) {
  return _mm512_loadu_si512(wide.bytes);
}

PARSEQVM_AVX512 inline __m512i splat(unsigned char c) {
  return _mm512_set1_epi8(static_cast<char>(c));
}

// The bytes whose class bits hold any bit of the class.
template <ByteClass kClass>
PARSEQVM_AVX512 inline BlockMask class_mask(__m512i bits) {
  constexpr unsigned char kBits =
      static_cast<unsigned char>(kNibbleTables.class_bits[kClass]);
  return _mm512_test_epi8_mask(bits, splat(kBits));
}

PARSEQVM_AVX512 BlockClasses classify(const unsigned char* block) {
  const __m512i c = _mm512_loadu_si512(block);
  const __m512i nibble = splat(0x0F);
  const __m512i low = _mm512_and_si512(c, nibble);
  const __m512i high = _mm512_and_si512(_mm512_srli_epi16(c, 4), nibble);
  const __m512i bits =
      _mm512_and_si512(_mm512_shuffle_epi8(table(kByLowNibble), low),
                       _mm512_shuffle_epi8(table(kByHighNibble), high));
  BlockClasses classes;
  classes.space = class_mask<kSpaceByte>(bits);
  classes.digit = class_mask<kDigitByte>(bits);
  classes.hex_letter = class_mask<kHexLetterByte>(bits);
  classes.suffix = class_mask<kFlagSuffixByte>(bits);
  classes.plus = class_mask<kPlusSignByte>(bits);
  classes.not_flag_digit = class_mask<kNotFlagDigitByte>(bits);
  classes.top_field_first = class_mask<kTopFieldFirstDigitByte>(bits);
  // Each byte's bit 0.
  classes.repeat_first_field = _mm512_test_epi8_mask(c, splat(1));
  return classes;
}

PARSEQVM_AVX512 PictureBits picture_bits(BlockMask repeat_first_field,
                                         BlockMask top_field_first,
                                         BlockMask flags) {
  const BlockMask repeating = flags & repeat_first_field;
  return {static_cast<std::uint32_t>(_mm_popcnt_u64(flags)),
          _pext_u64(repeat_first_field, flags),
          _pext_u64(top_field_first, flags),
          static_cast<std::uint32_t>(_mm_popcnt_u64(repeating)),
          _pext_u64(top_field_first, repeating)};
}

PARSEQVM_AVX512 __attribute__((flatten)) void scan(const unsigned char* start,
                                                   const unsigned char* end,
                                                   EntryEvents& events,
                                                   const PictureSink& sink) {
  scan_entries<classify, picture_bits>(start, end, events, sink);
}

}  // namespace

const KernelSet kAvx512Kernels = {"avx512", classify, picture_bits, scan};

}  // namespace parseqvm
