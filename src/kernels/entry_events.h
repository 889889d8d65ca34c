// What a scan of the chunk hands to the walk: the pictures it takes, a
// block's at a time as it goes, to the walk's procedure, and a record of
// the group headers whose identifier pair changes. The kernel sets' scans
// fill it (kernels/kernel_set.h); the walk reads it.
#ifndef PARSEQVM_KERNELS_ENTRY_EVENTS_H
#define PARSEQVM_KERNELS_ENTRY_EVENTS_H

#include <cstdint>

#include "format/identifier_pair.h"
#include "format/picture_flag.h"
#include "kernels/block_classes.h"

namespace parseqvm {

// The pictures of a block: how many (at most kBlockBytes / 2), their
// classes in the layout of PictureClass, and how many repeat their first
// field with those pictures' top_field_first bits in order (as
// PictureBlock has them).
struct PictureBits {
  std::uint32_t count = 0;
  BlockMask classes = 0;
  std::uint32_t repeats = 0;
  BlockMask repeat_tops = 0;

  friend bool operator==(const PictureBits&, const PictureBits&) = default;
};

// The walk's procedure as a scan feeds it: the next pictures, in order, and
// the frames that those before have completed.
struct PictureSink {
  void* procedure;
  void (*add)(void* procedure, const PictureBits& pictures);
  std::uint64_t (*frames)(const void* procedure);

  void add_pictures(const PictureBits& pictures) const {
    add(procedure, pictures);
  }
  std::uint64_t frames_so_far() const { return frames(procedure); }
};

// What one scan found: how many pictures it handed on, and the group
// headers whose identifier pair differs from the one before, each with the
// frame number that its segment mark receives.
struct EntryEvents {
  static constexpr std::uint32_t kMostHeaders = 512;

  struct Header {
    std::uint64_t start_frame;
    IdentifierPair ids;
  };

  std::uint32_t pictures = 0;
  std::uint32_t headers = 0;
  // The bytes of the chunk that the scan took, and whether it stopped only
  // because the list of headers was full.
  std::uint32_t consumed = 0;
  bool full = false;
  Header header_list[kMostHeaders];
};

}  // namespace parseqvm

#endif
