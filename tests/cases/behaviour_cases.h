// The library's behaviour, as a table of cases run against the built
// library through its export: a file, the array length passed, the result
// expected and the elements expected to be written. The same table runs on
// Linux and through the Windows DLLs.
#ifndef PARSEQVM_TESTS_BEHAVIOUR_CASES_H
#define PARSEQVM_TESTS_BEHAVIOUR_CASES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testing/guarded_call.h"

namespace parseqvm_tests {

struct BehaviourCase {
  std::string name;
  std::string file;  // the file's exact bytes
  std::int32_t out_len;
  std::int32_t result;
  // Elements 0, 1, ... after the call; every later element, and the guard
  // elements around the array, must still hold kUntouched.
  std::vector<std::int32_t> written;
};

const std::vector<BehaviourCase>& behaviour_cases();

// A header with the given field operation and frame rate 25, followed by
// `entries` as they stand.
std::string frame_map(int field_operation, std::string_view entries);

// The example frame-map of the format's description, with LF line ends.
std::string example_file(int field_operation);

}  // namespace parseqvm_tests

#endif
