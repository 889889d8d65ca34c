#include "framemap/entry_walk.h"

#include "accounting/count_pictures.h"
#include "accounting/pair_fields.h"
#include "framemap/reading_operations.h"

namespace parseqvm {
namespace {

constexpr std::uint32_t kGroupHeader = 7;
constexpr std::uint32_t kFirstEndValue = 9;  // 9 or more, negatives included

template <typename Accounting>
WalkResult walk_with(InputStream& in, MarkSink& marks, Accounting& accounting,
                     std::uint32_t picture_limit) {
  static_assert(is_frame_accounting<Accounting>::value);
  WalkResult result;
  accounting.start();

  // A group-header field that cannot be read keeps the value of the
  // previous header of this call, 0 at the first.
  GroupFields group;
  std::int32_t last_id_first = 0;
  std::int32_t last_id_second = 0;
  std::uint32_t picture_count = 0;

  std::int32_t entry = 0;
  bool have_entry = read_number(in, entry);
  while (have_entry && static_cast<std::uint32_t>(entry) < kFirstEndValue) {
    std::uint32_t flag = static_cast<std::uint32_t>(entry);
    if (flag == kGroupHeader) {
      read_group_fields(in, group);
      if (group.id_first != last_id_first ||
          group.id_second != last_id_second) {
        last_id_first = group.id_first;
        last_id_second = group.id_second;
        if (!marks.add({group.id_first, group.id_second,
                        accounting.frames_so_far()})) {
          return result;
        }
      }
      // The number after the four fields is the group's first picture flag
      // whatever its value. Without one the list ends here.
      std::int32_t first_flag = 0;
      if (!read_number(in, first_flag)) break;
      flag = static_cast<std::uint32_t>(first_flag);
    }
    skip_x(in);
    if (picture_count == picture_limit) return result;
    if (!accounting.add_picture(picture_count, flag)) return result;
    ++picture_count;
    have_entry = read_number(in, entry);
  }

  // A read error is not an end of input: the counts would be wrong.
  if (in.read_failed()) return result;
  result.picture_count = picture_count;
  result.frame_count = accounting.finish(picture_count);
  result.ok = true;
  return result;
}

}  // namespace

WalkResult walk_entries(InputStream& in, MarkSink& marks, FieldOperation op,
                        CountLimits limits) {
  switch (op) {
    case FieldOperation::kCountPictures: {
      CountPictures counting(limits.frames);
      return walk_with(in, marks, counting, limits.pictures);
    }
    case FieldOperation::kShiftFields: {
      PairFields pairing(PairFields::EndShift::kShiftFields, limits.frames);
      return walk_with(in, marks, pairing, limits.pictures);
    }
    case FieldOperation::kPairFields:
      break;
  }
  PairFields pairing(PairFields::EndShift::kNone, limits.frames);
  return walk_with(in, marks, pairing, limits.pictures);
}

}  // namespace parseqvm
