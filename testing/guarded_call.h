// A call of ParseQVM as a host makes it, with the caller's array between
// guard elements, every element and guard holding kUntouched first: the
// result and the whole array, guards included, so that two calls compare
// element for element and a write outside the array shows. The behaviour
// cases, the tests through the export and the fuzz target all call so.
#ifndef PARSEQVM_TESTING_GUARDED_CALL_H
#define PARSEQVM_TESTING_GUARDED_CALL_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "parse_qvm.h"

namespace parseqvm_tests {

// What every element of the caller's array holds before the call; an element
// that still holds it afterwards was not touched. No small file gives it as
// a frame count or a mark's frame number.
inline constexpr std::int32_t kUntouched = 0x5A17C0DE;

struct Outcome {
  static constexpr std::size_t kGuard = 8;

  std::int32_t result = 0;
  std::vector<std::int32_t> elements;  // guards, out_len elements, guards

  // Element i of the caller's array.
  std::int32_t out(std::size_t i) const { return elements[kGuard + i]; }
  // Whether place i of the whole array, guards included, is an element of
  // a caller's array of `length`.
  static bool is_element(std::size_t i, std::size_t length) {
    return i >= kGuard && i < kGuard + length;
  }
  bool guards_untouched() const {
    const std::size_t length = elements.size() - 2 * kGuard;
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (!is_element(i, length) && elements[i] != kUntouched) return false;
    }
    return true;
  }
  bool all_untouched() const {
    return std::all_of(elements.begin(), elements.end(),
                       [](std::int32_t e) { return e == kUntouched; });
  }
  // What a call that touches nothing leaves, for an array of `out_len`.
  static Outcome untouched(std::int32_t out_len) {
    return {0, std::vector<std::int32_t>(length_of(out_len) + 2 * kGuard,
                                         kUntouched)};
  }
  static std::size_t length_of(std::int32_t out_len) {
    return out_len > 0 ? static_cast<std::size_t>(out_len) : 0;
  }
  bool operator==(const Outcome&) const = default;
};

// Calls `parse` on `path` with an array of `out_len` elements.
inline Outcome guarded_call(ParseQVMFunction parse, const std::string& path,
                            std::int32_t out_len) {
  Outcome outcome = Outcome::untouched(out_len);
  outcome.result =
      parse(path.c_str(), outcome.elements.data() + Outcome::kGuard, out_len);
  return outcome;
}

}  // namespace parseqvm_tests

#endif
