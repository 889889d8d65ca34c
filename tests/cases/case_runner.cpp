#include "case_runner.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

namespace parseqvm_tests {
namespace {

// Guard elements on each side of the array: a write outside out_len shows.
constexpr std::size_t kGuard = 4;

}  // namespace

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

std::string run_case(ParseQVMFunction parse, const BehaviourCase& test_case,
                     const std::string& file_path) {
  if (!write_file(file_path, test_case.file)) {
    return "cannot write " + file_path;
  }
  const std::size_t length =
      test_case.out_len > 0 ? static_cast<std::size_t>(test_case.out_len) : 0;
  std::vector<std::int32_t> array(length + 2 * kGuard, kUntouched);
  const std::int32_t result =
      parse(file_path.c_str(), array.data() + kGuard, test_case.out_len);

  std::ostringstream problems;
  if (result != test_case.result) {
    problems << "result " << result << ", expected " << test_case.result
             << "; ";
  }
  for (std::size_t i = 0; i < array.size(); ++i) {
    const bool inside = i >= kGuard && i < kGuard + length;
    const std::size_t element = i - kGuard;
    std::int32_t expected = kUntouched;
    if (inside && element < test_case.written.size()) {
      expected = test_case.written[element];
    }
    if (array[i] == expected) continue;
    if (inside) {
      problems << "element " << element;
    } else {
      problems << "guard " << i;
    }
    problems << " is " << array[i] << ", expected "
             << (expected == kUntouched ? std::string("untouched")
                                        : std::to_string(expected))
             << "; ";
  }
  return problems.str();
}

}  // namespace parseqvm_tests
