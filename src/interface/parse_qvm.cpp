// The library's one export.
#include "parse_qvm.h"

#include "interface/allocator.h"
#include "interface/call.h"

extern "C" PARSEQVM_API int32_t PARSEQVM_CALL ParseQVM(const char* path,
                                                       int32_t* out,
                                                       int32_t out_len) {
  // Nothing in a call is meant to throw; should anything ever do so, the
  // host still sees a plain failure and never a C++ exception.
  try {
    parseqvm::HeapAllocator heap;
    return parseqvm::run_call(path, out, out_len, heap);
  } catch (...) {
    return 0;
  }
}
