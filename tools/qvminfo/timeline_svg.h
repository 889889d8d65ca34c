// The cadence as a picture: one self-contained SVG of the stream as a
// horizontal band, its stretches coloured by kind (the dominant kind of each
// bin of the timeline), segment marks as ticks with their identifiers,
// cadence breaks as marks above the band, and a frame-number axis. The bins
// are of a fixed count, so the file's size does not grow with the stream.
#ifndef QVMINFO_TIMELINE_SVG_H
#define QVMINFO_TIMELINE_SVG_H

#include <string>

#include "cadence.h"

namespace qvminfo {

// The colour of each kind, as "#RRGGBB", in the band and the legend.
const char* cadence_kind_colour(CadenceKind kind);

// The SVG of `cadence` for the file named `title`.
std::string timeline_svg(const std::string& title,
                         const CadenceSummary& cadence);

}  // namespace qvminfo

#endif
