// Everything one call owns. Created zero-filled at the start of the call
// and released, with the file closed, before it returns on every path.
#ifndef PARSEQVM_INTERFACE_PARSE_CONTEXT_H
#define PARSEQVM_INTERFACE_PARSE_CONTEXT_H

#include <cstdint>
#include <cstdio>

namespace parseqvm {

struct ParseContext {
  std::FILE* file = nullptr;
  std::int32_t frame_rate = 0;
  std::uint32_t frame_count = 0;
  std::uint32_t picture_count = 0;
  unsigned char* read_buffer = nullptr;
};

}  // namespace parseqvm

#endif
