// The byte classes (kernels/byte_classes.h) as ranges of byte values,
// computed at compile time: a vector of bytes is then classified by a
// compare per range, as instruction sets without a byte shuffle do. A range
// of one value is one equality test; a longer one is a subtraction and an
// unsigned comparison.
//
// A class whose bytes come in pairs that differ in the letter-case bit 0x20
// alone, as A-F and a-f do, may be tested after that bit is set in every
// byte, with half the ranges. Each class's ranges are checked here against
// the class for all 256 bytes.
#ifndef PARSEQVM_KERNELS_BYTE_RANGES_H
#define PARSEQVM_KERNELS_BYTE_RANGES_H

#include "kernels/byte_classes.h"

namespace parseqvm {

struct ByteRange {
  unsigned char first = 0;
  unsigned char last = 0;
};

struct RangeTest {
  // A class of more ranges than this would take more compares than its
  // worth; it does not build.
  static constexpr unsigned kMostRanges = 4;

  // Bits set in every byte before the ranges are compared.
  unsigned char set_bits = 0;
  unsigned count = 0;
  bool too_many = false;
  ByteRange ranges[kMostRanges] = {};

  constexpr bool in_class(unsigned char c) const {
    const auto tested = static_cast<unsigned char>(c | set_bits);
    for (unsigned i = 0; i < count; ++i) {
      if (ranges[i].first <= tested && tested <= ranges[i].last) return true;
    }
    return false;
  }
};

inline constexpr unsigned char kLetterCaseBit = 0x20;

// Whether setting `bits` in a byte never moves it into or out of the class.
constexpr bool unchanged_by_setting(ByteClass byte_class, unsigned char bits) {
  for (unsigned c = 0; c < 256; ++c) {
    const auto byte = static_cast<unsigned char>(c);
    if (in_class(byte_class, byte) !=
        in_class(byte_class, static_cast<unsigned char>(byte | bits))) {
      return false;
    }
  }
  return true;
}

// The class's runs of consecutive values among the bytes with `bits` set;
// the values without them never occur, so they do not break a run.
constexpr RangeTest ranges_with_set(ByteClass byte_class, unsigned char bits) {
  RangeTest test;
  test.set_bits = bits;
  bool in_run = false;
  for (unsigned c = 0; c < 256; ++c) {
    if ((c & bits) != bits) continue;
    const auto byte = static_cast<unsigned char>(c);
    const bool in = in_class(byte_class, byte);
    if (in && in_run) {
      test.ranges[test.count - 1].last = byte;
    } else if (in && test.count == RangeTest::kMostRanges) {
      test.too_many = true;
    } else if (in) {
      test.ranges[test.count++] = {byte, byte};
    }
    in_run = in;
  }
  return test;
}

constexpr RangeTest range_test_of(ByteClass byte_class) {
  const RangeTest plain = ranges_with_set(byte_class, 0);
  if (!unchanged_by_setting(byte_class, kLetterCaseBit)) return plain;
  const RangeTest folded = ranges_with_set(byte_class, kLetterCaseBit);
  return !folded.too_many && (plain.too_many || folded.count < plain.count)
             ? folded
             : plain;
}

namespace byte_range_checks {
constexpr bool every_class_in_few_ranges() {
  for (unsigned k = 0; k < kByteClassCount; ++k) {
    const RangeTest test = range_test_of(static_cast<ByteClass>(k));
    if (test.too_many || test.count == 0) return false;
  }
  return true;
}
constexpr bool classifies_every_byte_as_the_classes() {
  for (unsigned k = 0; k < kByteClassCount; ++k) {
    const auto byte_class = static_cast<ByteClass>(k);
    const RangeTest test = range_test_of(byte_class);
    for (unsigned c = 0; c < 256; ++c) {
      const auto byte = static_cast<unsigned char>(c);
      if (test.in_class(byte) != in_class(byte_class, byte)) return false;
    }
  }
  return true;
}
}  // namespace byte_range_checks
static_assert(byte_range_checks::every_class_in_few_ranges(),
              "every byte class must be one to RangeTest::kMostRanges "
              "ranges of byte values (or of values with the letter-case bit "
              "set), since each range is a compare of every byte");
static_assert(byte_range_checks::classifies_every_byte_as_the_classes(),
              "the ranges must classify every byte as the byte classes do");

}  // namespace parseqvm

#endif
