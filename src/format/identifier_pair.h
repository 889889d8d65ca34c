// A group header's identifier pair: the two numbers whose change from one
// header to the next starts a new segment. The pair of a call's first
// header is compared with (0, 0).
#ifndef PARSEQVM_FORMAT_IDENTIFIER_PAIR_H
#define PARSEQVM_FORMAT_IDENTIFIER_PAIR_H

#include <cstdint>

namespace parseqvm {

struct IdentifierPair {
  std::int32_t id_first = 0;
  std::int32_t id_second = 0;

  friend bool operator==(const IdentifierPair&,
                         const IdentifierPair&) = default;
};

}  // namespace parseqvm

#endif
