// The cadence of a stream of pictures: what kind of video each stretch of it
// is, where the pattern breaks, and how the kinds share the stream and its
// segment marks, built in one pass in memory that does not grow with the
// stream.
//
// The kinds, by the two bits of each picture's flag (top field first, and a
// repeated first field):
//   pulldown film         the four-picture cycle 3, 0, 1, 2 (top first with
//                         a repeat, bottom first, bottom first with a
//                         repeat, top first), from any phase;
//   constant top-first    every picture top first, none repeated (2);
//   constant bottom-first every picture bottom first, none repeated (0);
//   other                 anything else.
// A picture has a regular kind when some four consecutive pictures around
// it follow that kind's rule (the same phase of the cycle, for film). A
// stretch is a run of pictures of one kind and, for film, one phase; it is
// at least four pictures long. Where a regular stretch's rule fails and a
// regular pattern takes over again within fewer than four pictures, or the
// film's cycle goes on in another phase, the cadence breaks there: the break
// is at the first picture that left the pattern, and the few pictures before
// the pattern takes over again stay with the stretch they broke. Four or
// more pictures that follow no regular rule are a stretch of kind other.
#ifndef QVMINFO_CADENCE_H
#define QVMINFO_CADENCE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "mark.h"

namespace qvminfo {

enum class CadenceKind { kPulldownFilm, kTopFirst, kBottomFirst, kOther };
inline constexpr std::size_t kCadenceKinds = 4;

// "pulldown_film", "top_first", "bottom_first", "other".
const char* cadence_kind_code(CadenceKind kind);
// "pulldown film", "constant top-first", "constant bottom-first", "other".
const char* cadence_kind_name(CadenceKind kind);

using KindCounts = std::array<std::uint64_t, kCadenceKinds>;

// The kind with the most pictures among `counts` (the first such kind in the
// order above when several have as many).
CadenceKind dominant_kind(const KindCounts& counts);

// Whether `counts` counts any picture.
bool has_pictures(const KindCounts& counts);

struct Stretch {
  std::uint64_t first_picture = 0;
  std::uint64_t pictures = 0;
  CadenceKind kind = CadenceKind::kOther;
  // The frame at which the stretch starts, as a segment mark there would
  // give it, and the frames its pictures yield.
  std::uint64_t first_frame = 0;
  std::uint64_t frames = 0;
};

struct CadenceBreak {
  std::uint64_t picture = 0;
  // The number of the segment mark whose segment holds the picture; none
  // before the first mark.
  std::optional<std::uint64_t> mark;
};

// A segment mark's pictures by kind.
struct MarkCadence {
  Mark mark;
  KindCounts pictures{};
};

// A fixed share of the stream, for the timeline: its pictures by kind, its
// breaks and its marks.
struct TimelineBin {
  KindCounts pictures{};
  std::uint64_t breaks = 0;
  std::uint64_t marks = 0;
  Mark first_mark{};
  std::uint64_t first_frame = 0;
};

struct CadenceSummary {
  // The most stretches, breaks and marks listed; the rest are counted.
  static constexpr std::size_t kMostListed = 1000;
  // The timeline's bins: each holds a power of two of pictures, doubled
  // whenever the stream outgrows them.
  static constexpr std::size_t kBins = 480;

  std::uint64_t pictures = 0;
  std::uint64_t frames = 0;
  // Pictures by class: 0 bottom first, 1 bottom first with a repeated
  // field, 2 top first, 3 top first with a repeated field.
  std::array<std::uint64_t, 4> classes{};
  KindCounts kind_pictures{};
  std::vector<Stretch> stretches;
  std::uint64_t stretches_left_out = 0;
  std::vector<CadenceBreak> breaks;
  std::uint64_t break_count = 0;
  std::vector<MarkCadence> marks;
  std::uint64_t marks_left_out = 0;
  std::vector<TimelineBin> bins;
  std::uint64_t pictures_per_bin = 1;
};

// Builds a CadenceSummary from the pictures and marks in stream order.
class CadenceTracker {
 public:
  // The next picture: its class (PictureClass) and the frames complete
  // before it.
  void picture(std::uint32_t picture_class, std::uint64_t frames_before);
  // A segment mark, written before the picture that comes next.
  void mark(const Mark& mark);
  // The stream has ended with `frame_count` frames.
  CadenceSummary finish(std::uint64_t frame_count);

 private:
  // What a picture is labelled with once the pictures after it are known:
  // film in one of four phases, one of the constant kinds, or none.
  enum Label : int {
    kFilmPhase0 = 0,
    kTopLabel = 4,
    kBottomLabel = 5,
    kIrregular = 6
  };
  struct Seen {
    std::uint64_t number;
    std::uint32_t picture_class;
    std::uint64_t frames_before;
    std::optional<std::uint64_t> mark;
    // The lengths of the runs of each rule that end at this picture.
    std::uint64_t top_run;
    std::uint64_t bottom_run;
    std::uint64_t film_run;
  };
  // The pictures that tell a picture's kind: those of a window from it.
  static constexpr std::size_t kWindow = 4;

  void label_oldest();
  void take(const Seen& seen, int label);
  void take_tentative_as_irregular();
  void take_labelled(const Seen& seen, int label);
  void take_irregular();
  void extend(const Seen& seen);
  void open(const Seen& first, int label, CadenceKind kind);
  void close(std::uint64_t end_frame);
  void add_break(const Seen& seen);
  TimelineBin& bin_of(std::uint64_t picture);

  CadenceSummary summary_;
  // The latest pictures, oldest first, waiting for their labels.
  std::array<Seen, kWindow> kept_{};
  std::size_t kept_count_ = 0;
  int last_label_ = kIrregular;
  std::uint64_t next_picture_ = 0;
  std::optional<std::uint64_t> current_mark_;
  // The stretch being built, and the irregular pictures after it that
  // belong to it or to a stretch of kind other, as the next ones tell.
  bool open_ = false;
  Stretch stretch_;
  int stretch_label_ = kIrregular;
  std::array<Seen, kWindow> irregular_{};
  std::size_t irregular_count_ = 0;
  // The first pictures of a pattern that may start a stretch.
  std::array<Seen, kWindow> tentative_{};
  std::size_t tentative_count_ = 0;
  int tentative_label_ = kIrregular;
};

}  // namespace qvminfo

#endif
