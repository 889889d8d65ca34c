// FrameAccounting: how the entry walk drives a frame-accounting procedure.
//
// A procedure is a class with these four operations, called in this order:
//
//   void start();
//       Begin with an empty frame table and the procedure's own state reset.
//   void add_run(PictureRun run);
//       Account for the next one to four pictures; pictures are numbered
//       from 0 in the order in which they come. It cannot fail: the frame
//       table is a fixed window, and frames are counted in 64 bits.
//       add_picture(flag_value) does the same for a single picture, and
//       add_block(block) for the pictures of a block of the input.
//   std::uint64_t frames_so_far() const;
//       The start_frame that a segment mark written now receives.
//   std::uint64_t finish(std::uint32_t picture_count);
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

#include <cstdint>
#include <type_traits>

#include "format/picture_run.h"

namespace parseqvm {

template <typename T, typename = void>
struct is_frame_accounting : std::false_type {};

template <typename T>
struct is_frame_accounting<
    T, std::void_t<decltype(std::declval<T&>().start()),
                   decltype(std::declval<T&>().finish(std::uint32_t{}))>>
    : std::bool_constant<
          std::is_same_v<decltype(std::declval<T&>().add_run(PictureRun{})),
                         void> &&
          std::is_same_v<decltype(std::declval<T&>().add_picture(
                             std::uint32_t{})),
                         void> &&
          std::is_same_v<decltype(std::declval<T&>().add_block(PictureBlock{})),
                         void> &&
          std::is_same_v<decltype(std::declval<const T&>().frames_so_far()),
                         std::uint64_t> &&
          std::is_same_v<decltype(std::declval<T&>().finish(std::uint32_t{})),
                         std::uint64_t>> {};

}  // namespace parseqvm

#endif
