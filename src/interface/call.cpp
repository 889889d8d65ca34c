/*
 * Checks the arguments, then reads the file into the caller's array; a successful reading without
 * marks also returns 0.
 */
#include "interface/call.h"

#include "framemap/byte_source.h"
#include "interface/read_frame_map.h"
#include "interface/result_array.h"

namespace parseqvm {

std::int32_t run_call(const char* path, std::int32_t* out, std::int32_t out_len,
                      Allocator& allocator) {
  if (path == nullptr || out == nullptr) return 0;
  // Elements 0 and 1 are later written without a bounds check, so the length is settled here.
  if (out_len < ResultArray::kMinimumLength) return 0;

  FileByteSource file;
  if (!file.open(path)) return 0;
  ResultArray results(out, out_len);
  const ReadSummary summary = read_frame_map(file, results, allocator);
  if (summary.status != ReadStatus::kSucceeded) return 0;
  return results.mark_count();
}

}  // namespace parseqvm
