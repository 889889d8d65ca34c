// A second reading of a frame-map, beside the library's, that sees each
// picture: the library's reading reports results, not pictures, so the
// cadence needs a reading of its own. It takes the entry list apart with the
// library's own reading operations and hands each picture to the library's
// own frame-accounting procedure, so that its frame numbers are the ones
// ParseQVM gives; only the order of an entry's parts (a group header's
// fields, then its first flag whatever its value) is written here again.
// Whether the two readings agree is checked on every file: the pictures, the
// frame count and every mark must be the library's, or the cadence is not
// shown.
//
// The bytes come from the library's reading as it reads them, through a
// pipe to a thread of its own, so that both readings go through the input
// once and together, in memory that does not grow with it, on a pipe or
// standard input as on a file.
#ifndef QVMINFO_PICTURE_READING_H
#define QVMINFO_PICTURE_READING_H

#include <cstddef>
#include <cstdint>

#include "cadence.h"
#include "mark.h"
#include "platform.h"

namespace qvminfo {

// A digest of a list of marks, so that two readings' marks can be compared
// without keeping them: 64-bit FNV-1a over their numbers.
class MarkDigest {
 public:
  void add(const Mark& mark);
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 14695981039346656037u;
};

struct PictureReadingResult {
  // The header was accepted and the list read to its end.
  bool list_read = false;
  std::uint64_t pictures = 0;
  std::uint64_t frame_count = 0;
  std::uint64_t marks = 0;
  std::uint64_t mark_digest = MarkDigest().value();
  CadenceSummary cadence;
};

class PictureReading {
 public:
  // Starts the reading; started() tells whether it could be.
  PictureReading();
  ~PictureReading();
  PictureReading(const PictureReading&) = delete;
  PictureReading& operator=(const PictureReading&) = delete;

  bool started() const { return started_; }
  // The next bytes of the input, as the library's reading read them.
  void pass(const unsigned char* bytes, std::size_t count);
  // There are no more: waits for the reading to end and returns what it
  // found.
  PictureReadingResult& finish();

 private:
  static void run(void* reading);
  void read();
  void close_input();

  int read_end_ = -1;
  int write_end_ = -1;
  bool started_ = false;
  PictureReadingResult result_;
  Thread thread_;
};

}  // namespace qvminfo

#endif
