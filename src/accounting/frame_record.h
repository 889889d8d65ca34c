// One frame: the pictures whose top and bottom field make it up.
#ifndef PARSEQVM_ACCOUNTING_FRAME_RECORD_H
#define PARSEQVM_ACCOUNTING_FRAME_RECORD_H

#include <cstdint>

namespace parseqvm {

struct FrameRecord {
  std::uint32_t top_picture = 0;
  std::uint32_t bottom_picture = 0;
};

}  // namespace parseqvm

#endif
