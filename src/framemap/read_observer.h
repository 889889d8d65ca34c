// What a reading of a frame-map can tell beyond its results: how the header
// read, where and why the entry list ended, and which group headers had
// fields that could not be read. The exported function has no use for it;
// the inspection tool and the tests do. The reader reports each event once,
// when it happens, and only events that are rare (never per entry), so that
// observing costs nothing on the common path.
#ifndef PARSEQVM_FRAMEMAP_READ_OBSERVER_H
#define PARSEQVM_FRAMEMAP_READ_OBSERVER_H

#include <cstddef>
#include <cstdint>

namespace parseqvm {

// A key line of the header: whether its number was read, with the value,
// and the offset in the file at which its matching began.
struct KeyLineReport {
  bool read = false;
  std::int32_t value = 0;
  std::uint64_t offset = 0;
};

struct HeaderReport {
  KeyLineReport field_operation;
  KeyLineReport frame_rate;
  // The offset of the entry list's first byte (after the key lines'
  // whitespace, or where a key line stopped matching).
  std::uint64_t list_offset = 0;
};

// How the entry list ended. Offsets count the file's bytes from 0.
struct ListEnd {
  enum class Reason {
    kEndValue,      // an entry value of 9 or more, negatives included
    kNotANumber,    // a token that is not a decimal number
    kEndOfInput,    // the input ended where an entry value was expected
    kEndOfFileByte  // a byte 0x1A, which ends the input
  };
  static constexpr std::size_t kTokenBytes = 32;

  Reason reason = Reason::kEndOfInput;
  // The first byte of the end value or of the token, the 0x1A byte, or the
  // number of bytes read at the end of the input.
  std::uint64_t offset = 0;
  // kEndValue: the value as read.
  std::int32_t value = 0;
  // kNotANumber: the token's first bytes, as many as the reader held.
  unsigned char token[kTokenBytes] = {};
  std::size_t token_length = 0;
};

class ReadObserver {
 public:
  // The header was accepted.
  virtual void header_read(const HeaderReport& /*header*/) {}
  // A group header whose four fields could not all be read: the offset of
  // its 7, and how many of its fields were read (0 to 3). The walk goes on
  // with the previous header's values for the rest.
  virtual void group_fields_unread(std::uint64_t /*header_offset*/,
                                   int /*fields_read*/) {}
  // The entry list ended. Not reported when the call fails during the walk.
  virtual void list_ended(const ListEnd& /*end*/) {}

 protected:
  ~ReadObserver() = default;
};

}  // namespace parseqvm

#endif
