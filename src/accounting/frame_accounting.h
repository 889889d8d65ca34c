// FrameAccounting: how the entry walk drives a frame-accounting procedure.
//
// The walk calls a procedure's operations in this order:
//
//   start()
//       Begin with an empty frame table and the procedure's own state reset.
//   add_run(PictureRun run)
//       Account for the next one to four pictures; pictures are numbered
//       from 0 in the order in which they come. It cannot fail: the frame
//       table is a fixed window, and frames are counted in 64 bits.
//       add_picture(flag_value) does the same for a single picture, and
//       add_block(block) for the pictures of a stretch of the input.
//   frames_so_far()
//       The start_frame that a segment mark written now receives.
//   finish(picture_count)
//       The end-of-list work; returns frame_count.
//
// The walk fails the call when a frame number it would report, a mark's
// start_frame or frame_count, does not fit 32 bits.
//
// The procedure is picked once per call from the field operation, and the
// walk is instantiated for each procedure, so the per-picture step is a
// direct, inlined call rather than one through a table of pointers. The
// procedures are defined in their headers, all four operations inline: the
// walk's procedure object then never has its address taken, and its
// counters stay in registers.
#ifndef PARSEQVM_ACCOUNTING_FRAME_ACCOUNTING_H
#define PARSEQVM_ACCOUNTING_FRAME_ACCOUNTING_H

#include <concepts>
#include <cstdint>

#include "format/picture_run.h"

namespace parseqvm {

template <typename Procedure>
concept FrameAccounting = requires(Procedure& procedure,
                                   const Procedure& procedure_now,
                                   PictureRun run, PictureBlock block,
                                   std::uint32_t value) {
  { procedure.start() } -> std::same_as<void>;
  { procedure.add_run(run) } -> std::same_as<void>;
  { procedure.add_picture(value) } -> std::same_as<void>;
  { procedure.add_block(block) } -> std::same_as<void>;
  { procedure_now.frames_so_far() } -> std::same_as<std::uint64_t>;
  { procedure.finish(value) } -> std::same_as<std::uint64_t>;
};

}  // namespace parseqvm

#endif
