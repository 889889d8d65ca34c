#include "cadence.h"

#include <algorithm>

#include "format/picture_flag.h"

namespace qvminfo {
namespace {

using parseqvm::PictureClass;

// The classes of the film cycle, in order: top first with a repeated field,
// bottom first, bottom first with a repeated field, top first.
constexpr std::uint32_t kTopFirstClass = PictureClass::kTopFieldFirst;
constexpr std::uint32_t kBottomFirstClass = 0;

// Where a class stands in the film cycle 3, 0, 1, 2: one more than the class,
// modulo four.
constexpr std::uint32_t film_position(std::uint32_t picture_class) {
  return (picture_class + 1) % 4;
}
static_assert(film_position(PictureClass::kTopFieldFirst |
                            PictureClass::kRepeatFirstField) == 0 &&
                  film_position(kBottomFirstClass) == 1 &&
                  film_position(PictureClass::kRepeatFirstField) == 2 &&
                  film_position(kTopFirstClass) == 3,
              "the film cycle is 3, 0, 1, 2");

// The phase of the cycle that a picture at `number` of this class keeps: the
// same for every picture of one run of film.
constexpr int film_phase(std::uint32_t picture_class, std::uint64_t number) {
  return static_cast<int>((film_position(picture_class) + 4 - number % 4) % 4);
}

void merge_into(TimelineBin& into, const TimelineBin& later) {
  if (!has_pictures(into.pictures)) into.first_frame = later.first_frame;
  if (into.marks == 0) into.first_mark = later.first_mark;
  for (std::size_t k = 0; k < kCadenceKinds; ++k) {
    into.pictures[k] += later.pictures[k];
  }
  into.breaks += later.breaks;
  into.marks += later.marks;
}

}  // namespace

const char* cadence_kind_code(CadenceKind kind) {
  switch (kind) {
    case CadenceKind::kPulldownFilm:
      return "pulldown_film";
    case CadenceKind::kTopFirst:
      return "top_first";
    case CadenceKind::kBottomFirst:
      return "bottom_first";
    case CadenceKind::kOther:
      break;
  }
  return "other";
}

const char* cadence_kind_name(CadenceKind kind) {
  switch (kind) {
    case CadenceKind::kPulldownFilm:
      return "pulldown film";
    case CadenceKind::kTopFirst:
      return "constant top-first";
    case CadenceKind::kBottomFirst:
      return "constant bottom-first";
    case CadenceKind::kOther:
      break;
  }
  return "other";
}

bool has_pictures(const KindCounts& counts) {
  return std::any_of(counts.begin(), counts.end(),
                     [](std::uint64_t count) { return count > 0; });
}

CadenceKind dominant_kind(const KindCounts& counts) {
  std::size_t best = 0;
  for (std::size_t k = 1; k < kCadenceKinds; ++k) {
    if (counts[k] > counts[best]) best = k;
  }
  return static_cast<CadenceKind>(best);
}

void CadenceTracker::picture(std::uint32_t picture_class,
                             std::uint64_t frames_before) {
  Seen seen{};
  seen.number = next_picture_++;
  seen.picture_class = picture_class;
  seen.frames_before = frames_before;
  seen.mark = current_mark_;
  ++summary_.classes[seen.picture_class];
  const Seen* before = kept_count_ > 0 ? &kept_[kept_count_ - 1] : nullptr;
  seen.top_run = seen.picture_class == kTopFirstClass
                     ? (before != nullptr ? before->top_run : 0) + 1
                     : 0;
  seen.bottom_run = seen.picture_class == kBottomFirstClass
                        ? (before != nullptr ? before->bottom_run : 0) + 1
                        : 0;
  seen.film_run =
      before != nullptr && film_position(seen.picture_class) ==
                               (film_position(before->picture_class) + 1) % 4
          ? before->film_run + 1
          : 1;
  kept_[kept_count_++] = seen;
  if (kept_count_ == kept_.size()) label_oldest();
}

void CadenceTracker::mark(const Mark& mark) {
  const std::uint64_t number = summary_.marks.size() + summary_.marks_left_out;
  current_mark_ = number;
  if (summary_.marks.size() < CadenceSummary::kMostListed) {
    summary_.marks.push_back({mark, {}});
  } else {
    ++summary_.marks_left_out;
  }
  TimelineBin& bin = bin_of(next_picture_);
  if (bin.marks == 0) bin.first_mark = mark;
  ++bin.marks;
}

// The oldest kept picture gets its label from the runs that end at it or at
// the pictures kept after it: it has a regular kind when one of those runs
// is at least a window long, for a window that ends there holds it.
void CadenceTracker::label_oldest() {
  const Seen& oldest = kept_[0];
  bool film = false;
  bool top = false;
  bool bottom = false;
  for (std::size_t e = 0; e < kept_count_; ++e) {
    film = film || kept_[e].film_run >= kWindow;
    top = top || kept_[e].top_run >= kWindow;
    bottom = bottom || kept_[e].bottom_run >= kWindow;
  }
  const int film_label =
      kFilmPhase0 + film_phase(oldest.picture_class, oldest.number);
  // Where two kinds meet, the picture stays with the stretch before it.
  int label = kIrregular;
  if (film && last_label_ == film_label) {
    label = film_label;
  } else if (top && last_label_ == kTopLabel) {
    label = kTopLabel;
  } else if (bottom && last_label_ == kBottomLabel) {
    label = kBottomLabel;
  } else if (film) {
    label = film_label;
  } else if (top) {
    label = kTopLabel;
  } else if (bottom) {
    label = kBottomLabel;
  }
  last_label_ = label;
  take(oldest, label);
  std::move(kept_.begin() + 1, kept_.begin() + static_cast<long>(kept_count_),
            kept_.begin());
  --kept_count_;
}

// A regular label that does not simply go on with the open stretch starts a
// stretch only once a window of pictures has it: where two windows share a
// picture, the one that is left shorter than a window is no stretch, and
// its pictures are irregular.
void CadenceTracker::take(const Seen& seen, int label) {
  const bool goes_on = open_ && stretch_label_ == label &&
                       irregular_count_ == 0 && tentative_count_ == 0;
  if (label == kIrregular || goes_on) {
    take_tentative_as_irregular();
    take_labelled(seen, label);
    return;
  }
  if (tentative_count_ > 0 && tentative_label_ != label) {
    take_tentative_as_irregular();
  }
  tentative_label_ = label;
  tentative_[tentative_count_++] = seen;
  if (tentative_count_ < tentative_.size()) return;
  for (const Seen& taken : tentative_) take_labelled(taken, label);
  tentative_count_ = 0;
}

void CadenceTracker::take_tentative_as_irregular() {
  const std::size_t count = tentative_count_;
  tentative_count_ = 0;
  for (std::size_t n = 0; n < count; ++n) {
    take_labelled(tentative_[n], kIrregular);
  }
}

void CadenceTracker::take_labelled(const Seen& seen, int label) {
  if (label == kIrregular) {
    if (open_ && stretch_.kind == CadenceKind::kOther) {
      extend(seen);
      return;
    }
    irregular_[irregular_count_++] = seen;
    if (irregular_count_ == irregular_.size()) {
      // A window of pictures that follow no regular rule.
      if (open_) close(irregular_[0].frames_before);
      open(irregular_[0], kIrregular, CadenceKind::kOther);
      take_irregular();
    }
    return;
  }
  const CadenceKind kind = label == kTopLabel      ? CadenceKind::kTopFirst
                           : label == kBottomLabel ? CadenceKind::kBottomFirst
                                                   : CadenceKind::kPulldownFilm;
  if (open_ && stretch_label_ == label) {
    // The pattern goes on as before, after a break when it left it.
    if (irregular_count_ > 0) add_break(irregular_[0]);
    take_irregular();
    extend(seen);
    return;
  }
  if (irregular_count_ > 0) {
    if (open_) {
      // Fewer than a window of pictures between two patterns: they break
      // the one before and stay with it.
      add_break(irregular_[0]);
      take_irregular();
      close(seen.frames_before);
      open(seen, label, kind);
    } else {
      // The first pictures of the list join the first stretch.
      open(irregular_[0], label, kind);
      take_irregular();
    }
    extend(seen);
    return;
  }
  if (open_) {
    // Film that goes on in another phase of its cycle has lost a picture
    // or gained one: its cadence breaks here.
    if (stretch_.kind == CadenceKind::kPulldownFilm &&
        kind == CadenceKind::kPulldownFilm) {
      add_break(seen);
    }
    close(seen.frames_before);
  }
  open(seen, label, kind);
  extend(seen);
}

void CadenceTracker::take_irregular() {
  for (std::size_t n = 0; n < irregular_count_; ++n) extend(irregular_[n]);
  irregular_count_ = 0;
}

void CadenceTracker::extend(const Seen& seen) {
  ++stretch_.pictures;
  const auto kind = static_cast<std::size_t>(stretch_.kind);
  ++summary_.kind_pictures[kind];
  if (seen.mark && *seen.mark < summary_.marks.size()) {
    ++summary_.marks[static_cast<std::size_t>(*seen.mark)].pictures[kind];
  }
  TimelineBin& bin = bin_of(seen.number);
  if (!has_pictures(bin.pictures)) bin.first_frame = seen.frames_before;
  ++bin.pictures[kind];
}

void CadenceTracker::open(const Seen& first, int label, CadenceKind kind) {
  open_ = true;
  stretch_ = Stretch{};
  stretch_.first_picture = first.number;
  stretch_.first_frame = first.frames_before;
  stretch_.kind = kind;
  stretch_label_ = label;
}

// The stretch's end frame is kept in its frames until the frame count is
// known.
void CadenceTracker::close(std::uint64_t end_frame) {
  open_ = false;
  stretch_.frames = end_frame;
  if (summary_.stretches.size() < CadenceSummary::kMostListed) {
    summary_.stretches.push_back(stretch_);
  } else {
    ++summary_.stretches_left_out;
  }
}

void CadenceTracker::add_break(const Seen& seen) {
  ++summary_.break_count;
  if (summary_.breaks.size() < CadenceSummary::kMostListed) {
    summary_.breaks.push_back({seen.number, seen.mark});
  }
  ++bin_of(seen.number).breaks;
}

TimelineBin& CadenceTracker::bin_of(std::uint64_t picture) {
  std::vector<TimelineBin>& bins = summary_.bins;
  while (picture / summary_.pictures_per_bin >= CadenceSummary::kBins) {
    // Twice as many pictures to a bin: each pair of bins becomes one.
    for (std::size_t n = 0; 2 * n < bins.size(); ++n) {
      TimelineBin merged = bins[2 * n];
      if (2 * n + 1 < bins.size()) merge_into(merged, bins[2 * n + 1]);
      bins[n] = merged;
    }
    bins.resize((bins.size() + 1) / 2);
    summary_.pictures_per_bin *= 2;
  }
  const std::size_t index =
      static_cast<std::size_t>(picture / summary_.pictures_per_bin);
  if (index >= bins.size()) bins.resize(index + 1);
  return bins[index];
}

CadenceSummary CadenceTracker::finish(std::uint64_t frame_count) {
  while (kept_count_ > 0) label_oldest();
  take_tentative_as_irregular();
  if (irregular_count_ > 0) {
    if (open_) {
      // The list ends before the pattern takes over again.
      add_break(irregular_[0]);
    } else {
      // A list shorter than a window, of no regular kind.
      open(irregular_[0], kIrregular, CadenceKind::kOther);
    }
    take_irregular();
  }
  if (open_) close(frame_count);
  // The tail trim may leave the last frames of a stretch, or a last short
  // stretch, without frames: each stretch yields the frames from its first
  // to the next one's, as far as the frame count goes.
  for (Stretch& stretch : summary_.stretches) {
    const std::uint64_t end = std::min(stretch.frames, frame_count);
    const std::uint64_t first = std::min(stretch.first_frame, frame_count);
    stretch.frames = end - first;
  }
  summary_.pictures = next_picture_;
  summary_.frames = frame_count;
  return std::move(summary_);
}

}  // namespace qvminfo
