// The library's one export.
#include "parse_qvm.h"

#include "interface/allocator.h"
#include "interface/call.h"

extern "C" PARSEQVM_API int32_t PARSEQVM_CALL ParseQVM(const char* path,
                                                       int32_t* out,
                                                       int32_t out_len) {
  // Nothing in a call throws: every allocation goes through the allocator,
  // which reports a failure as nullptr, and a failure becomes a result of
  // 0. The Windows DLLs are built without exceptions and without the C++
  // runtime, so there nothing could throw at all; where exceptions are on,
  // should anything ever throw, the host still sees a plain failure and
  // never a C++ exception.
#if defined(__cpp_exceptions)
  try {
#endif
    parseqvm::HeapAllocator heap;
    return parseqvm::run_call(path, out, out_len, heap);
#if defined(__cpp_exceptions)
  } catch (...) {
    return 0;
  }
#endif
}
