// A call of ParseQVM as a host makes it, with the caller's array between
// guard elements: the result and the whole array, guards included, so that
// two calls compare element for element and a write outside the array
// shows.
#ifndef PARSEQVM_TESTING_GUARDED_CALL_H
#define PARSEQVM_TESTING_GUARDED_CALL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "parse_qvm.h"

namespace parseqvm_tests {

struct Outcome {
  static constexpr std::size_t kGuard = 4;

  std::int32_t result = 0;
  std::vector<std::int32_t> elements;

  // Element i of the caller's array.
  std::int32_t out(std::size_t i) const { return elements[kGuard + i]; }
  // What a call that touches nothing leaves, for an array of `out_len`.
  static Outcome untouched(std::int32_t out_len, std::int32_t fill) {
    return {0,
            std::vector<std::int32_t>(length_of(out_len) + 2 * kGuard, fill)};
  }
  static std::size_t length_of(std::int32_t out_len) {
    return out_len > 0 ? static_cast<std::size_t>(out_len) : 0;
  }
  bool operator==(const Outcome&) const = default;
};

// Calls `parse` on `path` with an array of `out_len` elements, every
// element and guard filled with `fill` first.
inline Outcome guarded_call(ParseQVMFunction parse, const std::string& path,
                            std::int32_t out_len, std::int32_t fill) {
  Outcome outcome = Outcome::untouched(out_len, fill);
  outcome.result =
      parse(path.c_str(), outcome.elements.data() + Outcome::kGuard, out_len);
  return outcome;
}

}  // namespace parseqvm_tests

#endif
