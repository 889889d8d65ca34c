// A segment mark as qvminfo reports it.
#ifndef QVMINFO_MARK_H
#define QVMINFO_MARK_H

#include <cstdint>

namespace qvminfo {

struct Mark {
  std::int32_t id_first;
  std::int32_t id_second;
  std::uint32_t start_frame;
};

}  // namespace qvminfo

#endif
