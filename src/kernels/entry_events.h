// What a scan of the chunk records for the walk to account for: the
// classes of its pictures, in order, and its group headers. The kernel
// sets' scans fill it (kernels/kernel_set.h); the walk reads it.
#ifndef PARSEQVM_KERNELS_ENTRY_EVENTS_H
#define PARSEQVM_KERNELS_ENTRY_EVENTS_H

#include <cstdint>

#include "format/identifier_pair.h"
#include "format/picture_flag.h"
#include "kernels/block_classes.h"

namespace parseqvm {

// The pictures of a block: how many (at most kBlockBytes / 2), and their
// classes in the layout of PictureClass.
struct PictureBits {
  std::uint32_t count = 0;
  BlockMask classes = 0;

  friend bool operator==(const PictureBits&, const PictureBits&) = default;
};

// What one scan found: the classes of its pictures, in order, and its group
// headers, each by the number (within the scan) of its first picture. A
// header's mark is due before that picture is accounted for.
struct EntryEvents {
  static constexpr std::uint32_t kMostPictures = 4096;
  static constexpr std::uint32_t kMostHeaders = 512;
  static constexpr std::uint32_t kPicturesPerWord =
      kBlockBytes / PictureClass::kBits;

  struct Header {
    std::uint32_t picture;
    IdentifierPair ids;
  };

  std::uint32_t pictures = 0;
  std::uint32_t headers = 0;
  // The bytes of the chunk that the scan took, and whether it stopped only
  // because this record was full.
  std::uint32_t consumed = 0;
  bool full = false;
  // Picture i's class at PictureClass::shift_of(i mod kPicturesPerWord) of
  // word i / kPicturesPerWord; one word more for a block's pictures that
  // reach past the last.
  BlockMask classes[kMostPictures / kPicturesPerWord + 1];
  Header header_list[kMostHeaders];

  void add_pictures(const PictureBits& block) {
    const std::uint32_t word = pictures / kPicturesPerWord;
    const std::uint32_t shift =
        PictureClass::kBits * (pictures % kPicturesPerWord);
    if (shift == 0) classes[word] = 0;
    classes[word] |= block.classes << shift;
    classes[word + 1] = shift == 0 ? 0 : block.classes >> (kBlockBytes - shift);
    pictures += block.count;
  }

  // Whether the last header recorded (there is one) carries `ids`.
  bool last_header_has(const IdentifierPair& ids) const {
    return header_list[headers - 1].ids == ids;
  }

  // The classes of pictures i to i + kPicturesPerWord - 1, picture i's
  // lowest.
  BlockMask word_of_classes_from(std::uint32_t i) const {
    const std::uint32_t word = i / kPicturesPerWord;
    const std::uint32_t shift = PictureClass::kBits * (i % kPicturesPerWord);
    BlockMask bits = classes[word] >> shift;
    if (shift != 0) bits |= classes[word + 1] << (kBlockBytes - shift);
    return bits;
  }
};

}  // namespace parseqvm

#endif
