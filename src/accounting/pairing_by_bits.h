// Field pairing over many pictures at once, for the pictures of a block.
//
// Pairing completes one frame with every picture's first two fields, and
// its third field, when the picture repeats its first, is the only thing
// that changes the pending field (pairing_rules.h). So over a stretch of
// pictures the frames are the pictures plus the frames that third fields
// complete, and only the pictures that repeat their first field take part
// in the latter, each by its field order alone. Among those, in order:
//
// - with no field pending, a third field starts a partial record;
// - with one pending, a third field of the other parity completes it, and
//   one of the same parity is dropped.
//
// Number those pictures 0, 1, ...; t_i is picture i's top_field_first. A
// field pending before picture i is always picture i - 1's parity when
// picture i - 1 completed no frame (it either started the record, or was
// dropped after one of its own parity started it). So picture i completes a
// frame exactly when t_i differs from t_(i-1) and picture i - 1 completed
// none: within every stretch of pictures that each differ from the one
// before, the first, third, fifth ... complete one. The field pending
// before picture 0 takes the place of t_(-1); with none pending, picture 0
// starts a record and completes nothing.
#ifndef PARSEQVM_ACCOUNTING_PAIRING_BY_BITS_H
#define PARSEQVM_ACCOUNTING_PAIRING_BY_BITS_H

#include <cstdint>

#include "accounting/pairing_rules.h"
#include "common/bit_tricks.h"

namespace parseqvm::pairing {

// What the third fields of `repeats` pictures, whose top_field_first bits
// are `tops` (picture 0's lowest), did from `pending` on: the frames they
// completed and the field left pending.
struct ThirdFields {
  std::uint32_t frames = 0;
  PendingField pending = PendingField::kNone;
};

// The pictures that complete a frame, among those whose bit of `changes` is
// set (each differs from the one before): the first of every stretch of
// neighbouring bits and every second one after it. A stretch that starts
// at an even bit has the even bits of the stretch; adding its first bit
// clears the stretch by the carry, which tells the stretches that start
// at an even bit from those that start at an odd one.
constexpr std::uint64_t first_and_every_second(std::uint64_t changes) {
  constexpr std::uint64_t kEven = 0x5555555555555555u;
  const std::uint64_t firsts = changes & ~(changes << 1);
  const std::uint64_t from_even = changes & ~(changes + (firsts & kEven));
  return (from_even & kEven) | (changes & ~from_even & ~kEven);
}

static_assert(static_cast<std::uint32_t>(PendingField::kNone) == 0 &&
                  static_cast<std::uint32_t>(PendingField::kTop) == 1 &&
                  static_cast<std::uint32_t>(PendingField::kBottom) == 2,
              "third_fields reads the pending field by these numbers");

constexpr ThirdFields third_fields(PendingField pending, std::uint64_t tops,
                                   std::uint32_t repeats) {
  if (repeats == 0) return {0, pending};
  const std::uint64_t kept =
      repeats >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << repeats) - 1;
  tops &= kept;
  // The bit before picture 0: the pending field's, or picture 0's own when
  // none is pending, so that picture 0 shows no change. Chosen by masks,
  // since the pending field changes from block to block at random.
  const auto field = static_cast<std::uint64_t>(pending);
  const std::uint64_t none_pending = ~(field | field >> 1) & 1u;
  const std::uint64_t top_pending = field & 1u;
  const std::uint64_t before_first =
      (none_pending & tops) | (~none_pending & top_pending);
  const std::uint64_t changes = (tops ^ (tops << 1 | before_first)) & kept;
  const std::uint64_t completing = first_and_every_second(changes);
  const std::uint32_t last = repeats - 1;
  // The last one leaves its own field pending unless it completed a frame.
  const std::uint32_t left_pending =
      static_cast<std::uint32_t>(~completing >> last & 1u);
  const std::uint32_t left_top = static_cast<std::uint32_t>(tops >> last & 1u);
  return {bits::count_ones(completing),
          static_cast<PendingField>(left_pending * (2 - left_top))};
}

}  // namespace parseqvm::pairing

#endif
