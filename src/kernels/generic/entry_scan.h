// The first stage of the walk's fast path: a scan of the chunk, a block at
// a time, that records the pictures and group headers that the block steps
// take (kernels/generic/block_steps.h) without accounting for them. The walk
// then accounts for what the scan recorded, in order, in a loop of its own, so
// that neither loop waits on the other's work. Each kernel set compiles the
// scan with its own classification (kernels/kernel_set.h).
#ifndef PARSEQVM_KERNELS_GENERIC_ENTRY_SCAN_H
#define PARSEQVM_KERNELS_GENERIC_ENTRY_SCAN_H

#include <cstddef>
#include <cstdint>

#include "format/grammar.h"
#include "format/identifier_pair.h"
#include "format/picture_flag.h"
#include "kernels/block_classes.h"
#include "kernels/entry_events.h"
#include "kernels/generic/block_steps.h"

namespace parseqvm {

// What a scan keeps from one group header to the next.
struct ScanMemory {
  // A header spelt as the one before it in this scan cannot change the
  // pair, so it needs no record: only its first picture.
  IdSpelling last_ids;
  HeaderLayout layout;
};

// An entry where a run of plain pictures stopped within the decided bytes:
// a group header, or a flag of several digits or with a sign (such as 0002
// or +2), recorded when the block steps take it. `next` is the block's
// byte after it, or 0 when they do not; `cut` says that the decided bytes
// cut it off, so that a block from its start may take it.
struct OtherEntry {
  std::uint32_t next = 0;
  bool cut = false;
};

inline OtherEntry take_other_entry(const BlockClasses& classes,
                                   const BlockView& view,
                                   const unsigned char* block, std::uint32_t at,
                                   std::uint32_t decided, ScanMemory& memory,
                                   EntryEvents& events) {
  OtherEntry entry;
  if (block[at] != kGroupHeaderDigit) {
    const NumberToken number = read_number_token(classes, block, at, decided);
    entry.cut = number.cut;
    if (number.found && is_picture_flag_value(number.value)) {
      entry.next = number.end;
      if (block[entry.next] == kFlagSuffix) ++entry.next;
      events.add_pictures({1, picture_class(number.value)});
    }
    return entry;
  }
  const GroupHeaderTokens header =
      read_group_header(classes, view, block, at, decided, memory.layout);
  entry.cut = header.cut;
  if (!header.found) return entry;
  if (events.headers == EntryEvents::kMostHeaders) {
    events.full = true;
    return entry;
  }
  const IdSpelling ids = IdSpelling::of(header, block);
  if (!ids.same_as(memory.last_ids)) {
    // One spelt otherwise, with zeros before a number say, needs none either
    // when its pair is that of the last header recorded.
    const IdentifierPair pair = ids_of(header, block);
    if (events.headers == 0 || !events.last_header_has(pair)) {
      events.header_list[events.headers++] = {events.pictures, pair};
    }
  }
  memory.last_ids = ids;
  // A first flag that is a plain one is the first picture of the run that
  // follows the header.
  if ((view.plain >> header.flag_at & 1u) != 0) {
    entry.next = header.flag_at;
  } else {
    events.add_pictures({1, picture_class(first_flag_of(header, block))});
    entry.next = header.end;
  }
  return entry;
}

// Scans the chunk's bytes from start (below end) for as long as the block steps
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
  ScanMemory memory;
  bool stopped = false;
  while (!stopped) {
    // The bytes before the chunk's last are decided ones: each has a next.
    const std::ptrdiff_t decided_to_end = end - block - 1;
    if (decided_to_end < 1) break;
    const auto decided = static_cast<std::uint32_t>(
        decided_to_end < kMostDecided ? decided_to_end : kMostDecided);
    const BlockClasses classes = kClassify(block);
    const BlockView view = view_of(classes, decided);
    std::uint32_t at = 0;
    while (at < decided) {
      const PlainPictures plain = find_plain_pictures(view, at);
      if (plain.flags != 0) {
        const PictureBits pictures = kPictureBits(
            classes.repeat_first_field, classes.top_field_first, plain.flags);
        if (pictures.count > most_pictures - events.pictures) {
          events.full = limited_by_record;
          stopped = true;
          break;
        }
        events.add_pictures(pictures);
      }
      at = plain.end;
      if (at >= decided) break;
      if (events.pictures == most_pictures) {
        events.full = limited_by_record;
        stopped = true;
        break;
      }
      const OtherEntry other =
          take_other_entry(classes, view, block, at, decided, memory, events);
      if (other.next == 0) {
        // One that the decided bytes cut off is for a block from its
        // start; anything else is for the walk.
        stopped = !other.cut || at == 0;
        break;
      }
      at = other.next;
    }
    block += at;
  }
  events.consumed = static_cast<std::uint32_t>(block - start);
}

}  // namespace parseqvm

#endif
