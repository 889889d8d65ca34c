// The walk's fast path: a scan of the chunk, a block at a time, by the block
// steps (kernels/generic/block_steps.h), that accounts for the pictures it
// takes as it goes. Each block is classified once; the steps then take its
// entries in order, a run of plain pictures, a group header or a number at a
// time, and mark each picture they take at its flag's last digit. The pictures
// of the block are then gathered from those marks at once and handed to the
// accounting, a whole block in one go. Only a group header whose identifier
// pair differs from the last one's is recorded, with the frame number that
// its mark receives, for the walk to write. Each kernel set compiles the scan
// with its own classification and gathering (kernels/kernel_set.h).
#ifndef PARSEQVM_KERNELS_GENERIC_ENTRY_SCAN_H
#define PARSEQVM_KERNELS_GENERIC_ENTRY_SCAN_H

#include <cstddef>
#include <cstdint>

#include "format/grammar.h"
#include "format/identifier_pair.h"
#include "format/picture_flag.h"
#include "format/picture_run.h"
#include "kernels/block_classes.h"
#include "kernels/entry_events.h"
#include "kernels/generic/block_steps.h"

namespace parseqvm {

// What a scan keeps from one group header to the next.
struct ScanMemory {
  // A header spelt as the one before it in this scan cannot change the
  // pair, so it needs no record.
  IdSpelling last_ids;
  HeaderLayout layout;
  // The pair of the last header recorded, when there is one.
  bool recorded = false;
  IdentifierPair last_pair;
};

// One classified block of the chunk, as the steps take its entries: the
// block's byte where the next step starts, the pictures taken so far, as
// their flags' last digits, and the picture bits there. A step that takes a
// flag the block's classes do not show as plain sets its bits itself.
struct ScanBlock {
  ScanBlock(const unsigned char* block_bytes, const BlockClasses& block_classes,
            std::uint32_t decided_bytes, ScanMemory& scan_memory)
      : bytes(block_bytes),
        classes(block_classes),
        view(view_of(block_classes, decided_bytes)),
        decided(decided_bytes),
        memory(scan_memory),
        repeat_first_field(block_classes.repeat_first_field),
        top_field_first(block_classes.top_field_first) {}

  const unsigned char* bytes;
  BlockClasses classes;
  BlockView view;
  std::uint32_t decided;
  ScanMemory& memory;
  std::uint32_t at = 0;
  BlockMask flags = 0;
  BlockMask repeat_first_field;
  BlockMask top_field_first;
  // A group header taken whose pair must be recorded before the pictures
  // from its byte `mark_at` on are accounted for; and whether the record
  // has room for one more.
  bool mark_due = false;
  std::uint32_t mark_at = 0;
  bool room_for_mark = true;

  // A picture of class `picture_class` whose flag ends at byte `last_digit`.
  void add_picture(std::uint32_t last_digit, std::uint32_t picture_class) {
    const BlockMask bit = BlockMask{1} << last_digit;
    flags |= bit;
    repeat_first_field =
        (repeat_first_field & ~bit) |
        (PictureClass::repeats_first_field(picture_class) ? bit : 0);
    top_field_first = (top_field_first & ~bit) |
                      (PictureClass::top_first(picture_class) ? bit : 0);
  }
};

// What a step made of the entry at the block's byte where it started.
enum class StepOutcome {
  kTaken,       // read: the next entry starts at `next`
  kNotMine,     // no entry these steps read: the walk's other steps take it
  kCutOff,      // the decided bytes end within it: a block from its start
  kRecordFull,  // a header whose pair the full record has no room for
};
struct StepResult {
  StepOutcome outcome = StepOutcome::kNotMine;
  std::uint32_t next = 0;
};

// The plain picture entries from the block's current byte on. They always
// take the block's bytes as far as the run goes, none at all included.
inline StepResult plain_run_step(ScanBlock& block) {
  const PlainPictures plain = find_plain_pictures(block.view, block.at);
  block.flags |= plain.flags;
  return {StepOutcome::kTaken, plain.end};
}

// A number that is a picture flag of several digits or with a sign, such
// as 0002 or +2, and the x after it.
inline StepResult number_step(ScanBlock& block) {
  const NumberToken number =
      read_number_token(block.classes, block.bytes, block.at, block.decided);
  if (number.cut) return {StepOutcome::kCutOff};
  if (!number.found || !is_picture_flag_value(number.value)) return {};
  block.add_picture(number.end - 1, picture_class(number.value));
  const std::uint32_t next =
      number.end + (block.bytes[number.end] == kFlagSuffix ? 1u : 0u);
  return {StepOutcome::kTaken, next};
}

// Notes the header's identifiers, and whether its pair must be recorded:
// only when they are spelt otherwise than the last header's and their pair
// differs from the last one recorded. False, noting nothing, when it must
// and the record is full.
inline bool note_ids(ScanBlock& block, const GroupHeaderTokens& header) {
  ScanMemory& memory = block.memory;
  const IdSpelling ids = IdSpelling::of(header, block.bytes);
  if (ids.same_as(memory.last_ids)) return true;
  const IdentifierPair pair = ids_of(header, block.bytes);
  if (!memory.recorded || !(pair == memory.last_pair)) {
    if (!block.room_for_mark) return false;
    memory.recorded = true;
    memory.last_pair = pair;
    block.mark_due = true;
    block.mark_at = block.at;
  }
  memory.last_ids = ids;
  return true;
}

// A header's first picture flag: a plain one starts the run after the
// header, any other is taken here.
inline StepResult first_flag_step(ScanBlock& block,
                                  const GroupHeaderTokens& header) {
  if ((block.view.plain >> header.flag_at & 1u) != 0) {
    return {StepOutcome::kTaken, header.flag_at};
  }
  block.add_picture(header.flag_at + header.flag_length - 1,
                    picture_class(first_flag_of(header, block.bytes)));
  return {StepOutcome::kTaken, header.end};
}

// A group header in the last one's layout that passes its checks at a
// glance, with its identifiers spelt as the last header's: only its first
// flag needs reading. Any other is group_header_step's, but for one of the
// layout that the decided bytes may cut off: the scan meets one at the end
// of nearly every block, and tells it here without the general reading.
inline StepResult repeated_header_step(ScanBlock& block) {
  const HeaderLayout& layout = block.memory.layout;
  const std::uint32_t from = block.at;
  if (!layout.recorded) return {};
  // One that the decided bytes may cut off is read from a block that
  // starts at it.
  if (from + layout.span > block.decided) {
    return {from == 0 ? StepOutcome::kNotMine : StepOutcome::kCutOff};
  }
  if (!in_layout(block.view, block.bytes, from, layout) ||
      !only_position_letters(block.classes, from, layout)) {
    return {};
  }
  const GroupHeaderTokens& bare = layout.bare;
  const IdSpelling ids =
      IdSpelling::at(block.bytes + from + bare.ids_at, bare.ids_length);
  if (!ids.same_as(block.memory.last_ids)) return {};
  return first_flag_step(block, moved_by(bare, from));
}

// A group header: its pair noted for a mark when it changes, and its first
// picture flag.
inline StepResult group_header_step(ScanBlock& block) {
  const GroupHeaderTokens header =
      read_group_header(block.classes, block.view, block.bytes, block.at,
                        block.decided, block.memory.layout);
  if (header.cut) return {StepOutcome::kCutOff};
  if (!header.found) return {};
  if (!note_ids(block, header)) return {StepOutcome::kRecordFull};
  return first_flag_step(block, header);
}

// Queues the pictures at `flags` of the block, in order; returns how many
// there are.
template <PictureBits (*kPictureBits)(BlockMask, BlockMask, BlockMask)>
inline std::uint32_t queue_pictures(const ScanBlock& block, BlockMask flags,
                                    PictureQueue& queue) {
  const PictureBits pictures =
      kPictureBits(block.repeat_first_field, block.top_field_first, flags);
  queue.add(pictures);
  return pictures.count;
}

// The entry at the block's current byte that is no plain picture.
inline StepResult other_entry_step(ScanBlock& block) {
  if (block.bytes[block.at] != kGroupHeaderDigit) return number_step(block);
  const StepResult repeated = repeated_header_step(block);
  return repeated.outcome != StepOutcome::kNotMine ? repeated
                                                   : group_header_step(block);
}

// Whether the scan goes on with a block from where this one stopped.
enum class BlockEnd { kNextBlock, kStop };

// Takes the block's entries for as long as the steps take them, recording
// each header whose pair changes, with its frame number, once the pictures
// before it are accounted for.
template <PictureBits (*kPictureBits)(BlockMask, BlockMask, BlockMask)>
inline BlockEnd take_block(ScanBlock& block, EntryEvents& events,
                           PictureQueue& queue) {
  for (;;) {
    block.at = plain_run_step(block).next;
    if (block.at >= block.decided) return BlockEnd::kNextBlock;
    block.room_for_mark = events.headers < EntryEvents::kMostHeaders;
    const StepResult step = other_entry_step(block);
    switch (step.outcome) {
      case StepOutcome::kTaken:
        break;
      case StepOutcome::kCutOff:
        return block.at == 0 ? BlockEnd::kStop : BlockEnd::kNextBlock;
      case StepOutcome::kRecordFull:
        events.full = true;
        return BlockEnd::kStop;
      case StepOutcome::kNotMine:
        return BlockEnd::kStop;
    }
    if (block.mark_due) {
      const BlockMask before = bits::lowest<BlockMask>(block.mark_at);
      events.pictures +=
          queue_pictures<kPictureBits>(block, block.flags & before, queue);
      block.flags &= ~before;
      events.header_list[events.headers++] = {queue.frames_so_far(),
                                              block.memory.last_pair};
      block.mark_due = false;
    }
    block.at = step.next;
  }
}

// Scans the chunk bytes from start (below end) for as long as the block
// steps take their entries, accounting for each picture they take. Stops at
// the first entry that they do not take, near the chunk's end, or when the
// record of headers is full; events.consumed says where.
template <BlockClasses (*kClassify)(const unsigned char*),
          PictureBits (*kPictureBits)(BlockMask, BlockMask, BlockMask)>
inline void scan_entries(const unsigned char* const start,
                         const unsigned char* const end, EntryEvents& events,
                         const PictureSink& sink) {
  events.pictures = 0;
  events.headers = 0;
  events.full = false;
  const unsigned char* block = start;
  constexpr std::ptrdiff_t kMostDecided = kBlockBytes - 1;
  ScanMemory memory;
  PictureQueue queue(sink);
  for (BlockEnd taken = BlockEnd::kNextBlock; taken == BlockEnd::kNextBlock;) {
    // The bytes before the chunk's last are decided ones: each has a next.
    const std::ptrdiff_t decided_to_end = end - block - 1;
    if (decided_to_end < 1) break;
    const auto decided = static_cast<std::uint32_t>(
        decided_to_end < kMostDecided ? decided_to_end : kMostDecided);
    ScanBlock scanned(block, kClassify(block), decided, memory);
    taken = take_block<kPictureBits>(scanned, events, queue);
    events.pictures +=
        queue_pictures<kPictureBits>(scanned, scanned.flags, queue);
    block += scanned.at;
  }
  queue.hand_on();
  events.consumed = static_cast<std::uint32_t>(block - start);
}

}  // namespace parseqvm

#endif
