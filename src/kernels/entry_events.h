// What a scan of the chunk hands to the walk: the pictures it takes, a
// block's at a time as it goes, to the walk's procedure, and a record of
// the group headers whose identifier pair changes. The kernel sets' scans
// fill it (kernels/kernel_set.h); the walk reads it.
#ifndef PARSEQVM_KERNELS_ENTRY_EVENTS_H
#define PARSEQVM_KERNELS_ENTRY_EVENTS_H

#include <cstdint>

#include "format/identifier_pair.h"
#include "format/picture_flag.h"
#include "format/picture_run.h"
#include "kernels/block_classes.h"

namespace parseqvm {

// The pictures of a block: how many (at most kBlockBytes / 2), each one's
// repeat_first_field and top_field_first at its bit of the two words (bit i
// for picture i), and how many repeat their first field with those
// pictures' top_field_first bits in order (as PictureBlock has them).
struct PictureBits {
  std::uint32_t count = 0;
  BlockMask repeat_first_field = 0;
  BlockMask top_field_first = 0;
  std::uint32_t repeats = 0;
  BlockMask repeat_tops = 0;

  friend bool operator==(const PictureBits&, const PictureBits&) = default;
};

// The walk's procedure as a scan feeds it: the next pictures, in order, and
// the frames that those before have completed.
struct PictureSink {
  void* procedure;
  void (*add)(void* procedure, const PictureBlock& pictures);
  std::uint64_t (*frames)(const void* procedure);
};

// The pictures that a scan has taken and not yet handed on, gathered over
// blocks for as long as PictureBlock has room for the next ones, so that
// the procedure hears of them in fewer and larger batches, and sparse
// entries (long numbers, a header before each picture) in batches as large
// as dense ones.
class PictureQueue {
 public:
  static_assert(PictureBlock::kMaxPictures >= kBlockBytes / 2,
                "a batch holds a block's pictures at the least");

  explicit PictureQueue(const PictureSink& sink) : sink_(sink) {}

  // The pictures of (part of) a block, at most kBlockBytes / 2. The batch
  // goes first when they would not fit, so that batches leave the queue as
  // full as they can be.
  void add(const PictureBits& block) {
    if (block.count == 0) return;
    if (pending_.count + block.count > PictureBlock::kMaxPictures) hand_on();
    pending_.repeat_first_field |= std::uint64_t{block.repeat_first_field}
                                   << pending_.count;
    pending_.top_field_first |= std::uint64_t{block.top_field_first}
                                << pending_.count;
    pending_.repeat_tops |= std::uint64_t{block.repeat_tops}
                            << pending_.repeats;
    pending_.count += block.count;
    pending_.repeats += block.repeats;
  }
  void hand_on() {
    if (pending_.count == 0) return;
    // A copy goes out, so that the queue's own words never escape and can
    // stay in registers.
    const PictureBlock batch = pending_;
    pending_ = {};
    sink_.add(sink_.procedure, batch);
  }
  // The frames completed by every picture added so far.
  std::uint64_t frames_so_far() {
    hand_on();
    return sink_.frames(sink_.procedure);
  }

 private:
  PictureSink sink_;
  PictureBlock pending_;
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
