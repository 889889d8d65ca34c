// The frame-map header: the magic first line, the version and the two key
// lines that precede the entry list.
#ifndef PARSEQVM_FRAMEMAP_HEADER_H
#define PARSEQVM_FRAMEMAP_HEADER_H

#include <cstdint>

#include "format/header_words.h"
#include "framemap/input_stream.h"
#include "framemap/read_observer.h"

namespace parseqvm {

struct Header {
  // 0 unless the Field_Operation number is read: a file whose key line
  // cannot be read is paired as field operation 0.
  std::int32_t field_operation = 0;
  // 0 unless the Frame_Rate number is read.
  std::int32_t frame_rate = 0;
};

enum class HeaderStatus {
  kAccepted,
  kNotFrameMap,         // the first line is not the magic
  kUnsupportedVersion,  // the version is missing or other than 1
};

// Reads the header and leaves the reader at the first character of the
// entry list (or where a key line stopped matching). Rejects only for the
// first line or the version; the key lines cannot reject. `report`, when
// given, receives what was seen of the key lines.
HeaderStatus read_header(InputStream& in, Header& header,
                         HeaderReport* report = nullptr);

}  // namespace parseqvm

#endif
