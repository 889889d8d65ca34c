// Every kernel set the build has against the fallback set, which classifies
// a byte at a time by the byte classes: every byte value at every position
// of a block and random blocks over the bytes that matter. A set this
// processor cannot run is skipped by name (tests/kernel_set_param.h). The
// block steps built on the classes have tests of their own
// (block_step_test.cpp).
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>

#include "common/bit_tricks.h"
#include "kernels/kernel_set.h"
#include "kernels/selection.h"
#include "tests/kernel_block.h"
#include "tests/kernel_set_param.h"

namespace parseqvm {
namespace {

class KernelSetTest : public KernelSetParam {
 protected:
  void expect_same_as_fallback(const Block& block, const std::string& trace) {
    const BlockClasses classes = kernels().classify(block.bytes);
    ASSERT_EQ(classes, kFallbackKernels.classify(block.bytes)) << trace;
    // The pictures of every run a walk can meet: flags at any positions
    // but the block's last byte, none beside another.
    const BlockMask flags = classes.digit & ~(classes.digit << 1);
    for (const BlockMask chosen :
         {flags, flags & static_cast<BlockMask>(0x5555555555555555u),
          flags >> 7, static_cast<BlockMask>(flags << 9)}) {
      BlockMask at_most_half =
          chosen & bits::lowest<BlockMask>(kBlockBytes - 1);
      while (bits::count_ones(at_most_half) > kBlockBytes / 2) {
        at_most_half &= at_most_half - 1;
      }
      ASSERT_EQ(
          kernels().picture_bits(classes.repeat_first_field,
                                 classes.top_field_first, at_most_half),
          kFallbackKernels.picture_bits(classes.repeat_first_field,
                                        classes.top_field_first, at_most_half))
          << trace;
    }
  }
};

Block plain_entries() {
  Block block{};
  static const char kFlags[] = "2301845x";
  for (std::size_t i = 0; i < kBlockBytes; ++i) {
    block.bytes[i] =
        i % 2 == 0 ? '\n' : static_cast<unsigned char>(kFlags[(i / 2) % 8]);
  }
  return block;
}

TEST_P(KernelSetTest, ClassifiesEveryByteAtEveryPositionAsTheFallbackDoes) {
  const Block base = plain_entries();
  for (std::size_t position = 0; position < kBlockBytes; ++position) {
    for (int value = 0; value < 256; ++value) {
      Block block = base;
      block.bytes[position] = static_cast<unsigned char>(value);
      expect_same_as_fallback(block, "byte " + std::to_string(value) + " at " +
                                         std::to_string(position));
    }
  }
}

TEST_P(KernelSetTest, GivesWhatTheFallbackGivesOnRandomBlocks) {
  std::mt19937 random(11);
  static const char kAlphabet[] = "\n\n\n\n\n\n0123456789xxX  \r\t\v\f\x1A+-aA";
  for (int round = 0; round < 20000; ++round) {
    Block block{};
    for (unsigned char& b : block.bytes) {
      b = static_cast<unsigned char>(
          kAlphabet[random() % (sizeof kAlphabet - 1)]);
    }
    expect_same_as_fallback(block, "round " + std::to_string(round));
  }
}

INSTANTIATE_TEST_SUITE_P(Built, KernelSetTest,
                         testing::ValuesIn(KernelSetParam::every_built_set()),
                         KernelSetParam::name_of);

}  // namespace
}  // namespace parseqvm
