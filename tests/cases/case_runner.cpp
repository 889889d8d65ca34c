/*
 * Runs one table case end to end: write_file puts the case's bytes on disk, guarded_call runs the
 * parse function on that path, and run_case compares the result and the whole returned array,
 * guards included. Mismatches gather in one string instead of stopping at the first, so an empty
 * return means the case passed.
 */
#include "case_runner.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "testing/guarded_call.h"

namespace parseqvm_tests {

bool write_file(const std::string& path, const std::string& bytes) {
  // Binary mode keeps line ends and a 0x1A byte exactly as the case spells them on Windows too.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

std::string run_case(ParseQVMFunction parse, const BehaviourCase& test_case,
                     const std::string& file_path) {
  if (!write_file(file_path, test_case.file)) {
    return "cannot write " + file_path;
  }
  const Outcome outcome = guarded_call(parse, file_path, test_case.out_len);
  const std::size_t length = Outcome::length_of(test_case.out_len);

  std::ostringstream problems;
  if (outcome.result != test_case.result) {
    problems << "result " << outcome.result << ", expected " << test_case.result
             << "; ";
  }
  for (std::size_t i = 0; i < outcome.elements.size(); ++i) {
    const bool inside = Outcome::is_element(i, length);
    // In the leading guard this unsigned subtraction wraps to a huge value, so element is used
    // only where inside is true.
    const std::size_t element = i - Outcome::kGuard;
    std::int32_t expected = kUntouched;
    if (inside && element < test_case.written.size()) {
      expected = test_case.written[element];
    }
    if (outcome.elements[i] == expected) continue;
    if (inside) {
      problems << "element " << element;
    } else {
      problems << "guard " << i;
    }
    problems << " is " << outcome.elements[i] << ", expected "
             << (expected == kUntouched ? std::string("untouched")
                                        : std::to_string(expected))
             << "; ";
  }
  return problems.str();
}

}  // namespace parseqvm_tests
