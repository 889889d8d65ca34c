// One call of ParseQVM, with the allocator it takes its memory from.
#ifndef PARSEQVM_INTERFACE_CALL_H
#define PARSEQVM_INTERFACE_CALL_H

#include <cstdint>

#include "interface/allocator.h"

namespace parseqvm {

// Runs the whole call contract of ParseQVM: the argument check, the header,
// element 1, the entry walk, element 0, and the release of everything the
// call acquired on every path. Returns the number of marks, 0 on failure.
std::int32_t run_call(const char* path, std::int32_t* out, std::int32_t out_len,
                      Allocator& allocator);

}  // namespace parseqvm

#endif
