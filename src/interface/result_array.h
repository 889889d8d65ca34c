// Writes results into the caller's array, and only within its out_len
// elements: element 0 the frame count, element 1 the frame rate, then three
// elements per segment mark.
#ifndef PARSEQVM_INTERFACE_RESULT_ARRAY_H
#define PARSEQVM_INTERFACE_RESULT_ARRAY_H

#include <cstdint>

#include "interface/call_results.h"

namespace parseqvm {

class ResultArray final : public CallResults {
 public:
  // The smallest out_len with which a call can succeed.
  static constexpr std::int32_t kMinimumLength = 2;

  // out_len must be at least kMinimumLength.
  ResultArray(std::int32_t* out, std::int32_t out_len)
      : out_(out), out_len_(out_len) {}

  void write_frame_rate(std::int32_t frame_rate) override {
    out_[1] = frame_rate;
  }
  // The count is unsigned; the element holds its 32 bits.
  void write_frame_count(std::uint32_t frame_count) override {
    out_[0] = static_cast<std::int32_t>(frame_count);
  }
  // Writes the next mark when the array has room for all three of its
  // elements; otherwise writes nothing and returns false.
  bool add(const SegmentMark& mark) override;

  std::int32_t mark_count() const { return mark_count_; }

 private:
  std::int32_t* out_;
  std::int32_t out_len_;
  std::int32_t mark_count_ = 0;
  // The array length the next mark needs. 64 bits so that it cannot wrap
  // when out_len is near the top of its range.
  std::int64_t mark_slots_needed_ = 5;
};

}  // namespace parseqvm

#endif
