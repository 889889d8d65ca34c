// The first stage of the walk's fast path: a scan of the chunk, a block at
// a time, that records the pictures and group headers that the block steps
// take (framemap/block_steps.h) without accounting for them. The walk then
// accounts for what the scan recorded, in order, in a loop of its own, so
// that neither loop waits on the other's work. Each kernel set compiles the
// scan with its own classification (kernels/kernel_set.h).
#ifndef PARSEQVM_FRAMEMAP_ENTRY_SCAN_H
#define PARSEQVM_FRAMEMAP_ENTRY_SCAN_H

#include <cstddef>
#include <cstdint>

#include "framemap/block_steps.h"
#include "framemap/picture_flag.h"
#include "kernels/block_classes.h"

namespace parseqvm {

// The pictures of a block: how many (at most 32), and their classes in the
// layout of PictureClass.
struct PictureBits {
  std::uint32_t count = 0;
  std::uint64_t classes = 0;

  friend bool operator==(const PictureBits&, const PictureBits&) = default;
};

// What one scan found: the classes of its pictures, in order, and its group
// headers, each by the number (within the scan) of its first picture. A
// header's mark is due before that picture is accounted for.
struct EntryEvents {
  static constexpr std::uint32_t kMostPictures = 4096;
  static constexpr std::uint32_t kMostHeaders = 512;
  static constexpr std::uint32_t kPicturesPerWord = PictureClass::kPerWord;

  struct Header {
    std::uint32_t picture;
    std::int32_t id_first;
    std::int32_t id_second;
  };

  std::uint32_t pictures = 0;
  std::uint32_t headers = 0;
  // The bytes of the chunk that the scan took, and whether it stopped only
  // because this record was full.
  std::uint32_t consumed = 0;
  bool full = false;
  // Picture i's class at bits 2(i mod 32) of word i / 32; one word more
  // for a block's pictures that reach past the last.
  std::uint64_t classes[kMostPictures / kPicturesPerWord + 1];
  Header header_list[kMostHeaders];

  void add_pictures(const PictureBits& block) {
    const std::uint32_t word = pictures / kPicturesPerWord;
    const std::uint32_t shift =
        PictureClass::kBits * (pictures % kPicturesPerWord);
    if (shift == 0) classes[word] = 0;
    classes[word] |= block.classes << shift;
    classes[word + 1] = shift == 0 ? 0 : block.classes >> (64 - shift);
    pictures += block.count;
  }

  // The classes of pictures i to i + 31, picture i's lowest.
  std::uint64_t word_of_classes_from(std::uint32_t i) const {
    const std::uint32_t word = i / kPicturesPerWord;
    const std::uint32_t shift = PictureClass::kBits * (i % kPicturesPerWord);
    std::uint64_t bits = classes[word] >> shift;
    if (shift != 0) bits |= classes[word + 1] << (64 - shift);
    return bits;
  }
};

// Scans the chunk bytes from p (below end) for as long as the block steps
// take their entries, recording at most `most_pictures` pictures. Stops at
// the first entry that they do not take, near the chunk's end, or when the
// record is full; events.consumed says where.
template <BlockClasses (*kClassify)(const unsigned char*),
          PictureBits (*kPictureBits)(BlockMask, BlockMask, BlockMask)>
inline void scan_entries(const unsigned char* const start,
                         const unsigned char* const end,
                         std::uint32_t most_pictures, EntryEvents& events) {
  events.pictures = 0;
  events.headers = 0;
  events.full = false;
  const bool limited_by_record = most_pictures >= EntryEvents::kMostPictures;
  if (limited_by_record) most_pictures = EntryEvents::kMostPictures;
  const unsigned char* block = start;
  constexpr std::ptrdiff_t kMostDecided = kBlockBytes - 1;
  // A header spelt as the one before it in this scan cannot change the
  // pair, so it needs no record: only its first picture.
  IdSpelling last_ids;
  for (;;) {
    const std::ptrdiff_t known = end - block - 1;
    if (known < 1) break;
    const auto decided =
        static_cast<std::uint32_t>(known < kMostDecided ? known : kMostDecided);
    const BlockClasses classes = kClassify(block);
    const BlockView view = view_of(classes, decided);
    std::uint32_t at = 0;
    bool stopped = false;
    for (;;) {
      const PlainPictures plain = find_plain_pictures(view, at);
      if (plain.flags != 0) {
        const PictureBits pictures =
            kPictureBits(classes.odd, classes.two_or_more, plain.flags);
        if (pictures.count > most_pictures - events.pictures) {
          events.full = limited_by_record;
          stopped = true;
          break;
        }
        events.add_pictures(pictures);
      }
      at = plain.end;
      if (at >= decided) break;
      // A stop within the decided bytes: a group header, which a block
      // from its 7 takes if this one cut it off, or an entry for the walk.
      stopped = true;
      if (block[at] != '0' + kGroupHeaderValue) break;
      const GroupHeaderTokens header =
          read_group_header(classes, view, block, at, decided);
      if (!header.found) {
        stopped = at == 0;
        break;
      }
      if (events.pictures == most_pictures ||
          events.headers == EntryEvents::kMostHeaders) {
        events.full =
            limited_by_record || events.headers == EntryEvents::kMostHeaders;
        break;
      }
      const IdSpelling ids = IdSpelling::of(header, block);
      if (!ids.same_as(last_ids)) {
        const HeaderIds pair = ids_of(header, block);
        events.header_list[events.headers++] = {events.pictures, pair.id_first,
                                                pair.id_second};
      }
      last_ids = ids;
      events.add_pictures({1, picture_class(header.first_flag)});
      stopped = false;
      at = header.end;
      if (at >= decided) break;
    }
    block += at;
    if (stopped) break;
  }
  events.consumed = static_cast<std::uint32_t>(block - start);
}

}  // namespace parseqvm

#endif
