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
//       add_picture(flag_value) does the same for a single picture.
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
#ifndef PARSEQVM_FRAMEMAP_FRAME_ACCOUNTING_H
#define PARSEQVM_FRAMEMAP_FRAME_ACCOUNTING_H

#include <cstdint>
#include <type_traits>

#include "framemap/picture_run.h"

namespace parseqvm {

// The value of Field_Operation, by the procedure it selects: 1 counts
// pictures, 2 pairs and then shifts fields, every other value pairs fields.
enum class FieldOperation { kPairFields, kCountPictures, kShiftFields };

constexpr FieldOperation field_operation_from(std::int32_t value) {
  switch (value) {
    case 1:
      return FieldOperation::kCountPictures;
    case 2:
      return FieldOperation::kShiftFields;
    default:
      return FieldOperation::kPairFields;
  }
}

// The most pictures a call may count, and the largest frame number it may
// report. Picture numbers and reported frame numbers are 32-bit, so a file
// with more would report wrong numbers; such a call fails instead. Lower
// limits exist for tests, which cannot feed billions of pictures.
struct CountLimits {
  std::uint32_t pictures = UINT32_MAX;
  std::uint32_t frames = UINT32_MAX;
};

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
          std::is_same_v<decltype(std::declval<const T&>().frames_so_far()),
                         std::uint64_t> &&
          std::is_same_v<decltype(std::declval<T&>().finish(std::uint32_t{})),
                         std::uint64_t>> {};

}  // namespace parseqvm

#endif
