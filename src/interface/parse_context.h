// What one reading owns besides its open file: the read buffer and the
// numbers read. Created zero-filled at the start of the reading and
// released before it returns, on every path.
#ifndef PARSEQVM_INTERFACE_PARSE_CONTEXT_H
#define PARSEQVM_INTERFACE_PARSE_CONTEXT_H

#include <cstdint>

namespace parseqvm {

struct ParseContext {
  std::int32_t frame_rate = 0;
  std::uint32_t frame_count = 0;
  unsigned char* read_buffer = nullptr;
};

}  // namespace parseqvm

#endif
