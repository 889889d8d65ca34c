// Runs one behaviour case against a ParseQVM function: writes the case's
// file into a folder, calls the function with an array framed by guard
// elements, and compares everything the call may have touched.
#ifndef PARSEQVM_TESTS_CASE_RUNNER_H
#define PARSEQVM_TESTS_CASE_RUNNER_H

#include <string>

#include "behaviour_cases.h"
#include "parse_qvm.h"

namespace parseqvm_tests {

// Writes `bytes` to `path`; returns false when the file cannot be written.
bool write_file(const std::string& path, const std::string& bytes);

// Returns an empty string when the call gave exactly what the case expects,
// and otherwise a description of every difference.
std::string run_case(ParseQVMFunction parse, const BehaviourCase& test_case,
                     const std::string& file_path);

}  // namespace parseqvm_tests

#endif
