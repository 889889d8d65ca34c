/*
 * Draws a cadence summary as a self-contained SVG image: a title, a band coloured by dominant
 * kind, triangles for breaks, ticks for marks, an axis in frame numbers and a legend.
 * timeline_svg() appends the elements to one string, working from bins that each stand for
 * pictures_per_bin pictures. Everything placed along the band gets its position from the same
 * mapping of picture numbers to pixels, so the layers line up. The band and the legend take their
 * colours from cadence_kind_colour(), which keeps them in agreement.
 */
#include "timeline_svg.h"

#include <algorithm>
#include <cstdio>

namespace qvminfo {
namespace {

// Pixels, as the viewBox has the same size as the image. The band runs from 20 to 980, which
// leaves equal margins.
constexpr int kWidth = 1000;
constexpr int kHeight = 230;
constexpr int kBandLeft = 20;
constexpr int kBandWidth = 960;
constexpr int kBandTop = 50;
constexpr int kBandHeight = 60;
constexpr int kTickTop = kBandTop + kBandHeight;
constexpr int kAxisY = 160;
constexpr int kLegendY = 200;
// The least room between two mark labels, in pixels.
constexpr double kLabelRoom = 56;
constexpr int kAxisSteps = 5;
constexpr const char* kBreakColour = "#D50000";

// Text in an XML document: the five characters that have a meaning there
// are written as references, and other control characters are left out.
std::string escaped(const std::string& text) {
  std::string result;
  for (const char c : text) {
    switch (c) {
      case '&':
        result += "&amp;";
        break;
      case '<':
        result += "&lt;";
        break;
      case '>':
        result += "&gt;";
        break;
      case '"':
        result += "&quot;";
        break;
      case '\'':
        result += "&apos;";
        break;
      default:
        // The cast lets bytes from 0x80 up through, so UTF-8 sequences stay whole where char is
        // signed. Line breaks are among the characters dropped.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') result += c;
    }
  }
  return result;
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

}  // namespace

// kOther leaves the switch for the grey at the end, which also serves any value without a case.
const char* cadence_kind_colour(CadenceKind kind) {
  switch (kind) {
    case CadenceKind::kPulldownFilm:
      return "#2E7D32";
    case CadenceKind::kTopFirst:
      return "#1565C0";
    case CadenceKind::kBottomFirst:
      return "#EF6C00";
    case CadenceKind::kOther:
      break;
  }
  return "#9E9E9E";
}

// pictures_per_bin must not be zero, because the axis divides by it. The title may hold any text,
// as it is escaped here.
std::string timeline_svg(const std::string& title,
                         const CadenceSummary& cadence) {
  // At least 1, so that an empty list does not divide by zero in x_of; the title still gives the
  // real count.
  const std::uint64_t span = std::max<std::uint64_t>(cadence.pictures, 1);
  const std::uint64_t per_bin = cadence.pictures_per_bin;
  // With 1000 pictures, picture 250 lies at 20 + 960 * 0.25 = 260. The clamp is for the last bin,
  // which may reach past the last picture: with 300 per bin the fourth ends at 1200 and is drawn
  // to 980, the band's edge.
  auto x_of = [span](std::uint64_t picture) {
    return kBandLeft + static_cast<double>(kBandWidth) *
                           static_cast<double>(std::min(picture, span)) /
                           static_cast<double>(span);
  };
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) +
      "\" viewBox=\"0 0 " + std::to_string(kWidth) + " " +
      std::to_string(kHeight) +
      "\" font-family=\"sans-serif\" font-size=\"11\">\n"
      "<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n";
  svg += "<text x=\"" + std::to_string(kBandLeft) +
         "\" y=\"22\" font-size=\"13\">" + escaped(title) + ": " +
         std::to_string(cadence.pictures) + " pictures, " +
         std::to_string(cadence.frames) + " frames, cadence breaks " +
         std::to_string(cadence.break_count) + "</text>\n";

  // The band: runs of bins of one dominant kind, one rectangle each.
  svg += "<g id=\"band\">\n";
  const std::vector<TimelineBin>& bins = cadence.bins;
  // The loop header has no increment because each path moves b itself: by one over a bin without
  // pictures, which leaves a gap in the band, or to the end of a run.
  for (std::size_t b = 0; b < bins.size();) {
    if (!has_pictures(bins[b].pictures)) {
      ++b;
      continue;
    }
    const CadenceKind kind = dominant_kind(bins[b].pictures);
    std::size_t end = b + 1;
    while (end < bins.size() && has_pictures(bins[end].pictures) &&
           dominant_kind(bins[end].pictures) == kind) {
      ++end;
    }
    // `end` is one past the run: bins 2 to 4 with 10 pictures each cover pictures 20 to 50.
    const double left = x_of(b * per_bin);
    const double right = x_of(end * per_bin);
    svg += "<rect x=\"" + number(left) + "\" y=\"" + std::to_string(kBandTop) +
           "\" width=\"" + number(right - left) + "\" height=\"" +
           std::to_string(kBandHeight) + "\" fill=\"" +
           cadence_kind_colour(kind) + "\"/>\n";
    b = end;
  }
  svg += "</g>\n";

  // Breaks above the band, marks below it with their identifiers where
  // there is room for them.
  svg += "<g id=\"breaks\" fill=\"" + std::string(kBreakColour) + "\">\n";
  for (std::size_t b = 0; b < bins.size(); ++b) {
    if (bins[b].breaks == 0) continue;
    // The triangle points at the middle of the bin, and there is one however many breaks the bin
    // holds. Its tip is at y 47, just above the band.
    const double x = x_of(b * per_bin + per_bin / 2);
    svg += "<path d=\"M" + number(x - 4) + " " + std::to_string(kBandTop - 12) +
           "h8l-4 9z\"/>\n";
  }
  svg += "</g>\n<g id=\"marks\">\n";
  // Far enough to the left that the first label always has room.
  double last_label = -kLabelRoom;
  for (std::size_t b = 0; b < bins.size(); ++b) {
    if (bins[b].marks == 0) continue;
    // Marks sit at the left edge of their bin, and all those in one bin share a tick.
    const double x = x_of(b * per_bin);
    svg += "<line x1=\"" + number(x) + "\" y1=\"" + std::to_string(kTickTop) +
           "\" x2=\"" + number(x) + "\" y2=\"" + std::to_string(kTickTop + 10) +
           "\" stroke=\"#000000\"/>\n";
    // Only the label is dropped, as the tick is already drawn. last_label moves only when a label
    // is written: after one at 100, a mark at 150 gets none and one at 156 does.
    if (x - last_label < kLabelRoom) continue;
    last_label = x;
    // The label names the bin's first mark and counts the others, so three marks end in " +2".
    const Mark& mark = bins[b].first_mark;
    svg += "<text x=\"" + number(x + 2) + "\" y=\"" +
           std::to_string(kTickTop + 22) + "\">" +
           std::to_string(mark.id_first) + "/" +
           std::to_string(mark.id_second) +
           (bins[b].marks > 1 ? " +" + std::to_string(bins[b].marks - 1) : "") +
           "</text>\n";
  }
  svg += "</g>\n";

  // The frame-number axis: the frame at which the bin under each step
  // starts, and the frame count at the end.
  svg += "<g id=\"axis\">\n<line x1=\"" + std::to_string(kBandLeft) +
         "\" y1=\"" + std::to_string(kAxisY) + "\" x2=\"" +
         std::to_string(kBandLeft + kBandWidth) + "\" y2=\"" +
         std::to_string(kAxisY) + "\" stroke=\"#000000\"/>\n";
  for (int step = 0; step <= kAxisSteps; ++step) {
    // Multiplying before dividing keeps the steps even: for a span of 9, step 4 gives 36 / 5 = 7,
    // where dividing first would give 4.
    const std::uint64_t picture = span * static_cast<std::uint64_t>(step) /
                                  static_cast<std::uint64_t>(kAxisSteps);
    const auto bin = static_cast<std::size_t>(picture / per_bin);
    // The last step stands for the end of the list, which no bin starts at. The test of the index
    // also covers a summary without bins.
    const std::uint64_t frame = step == kAxisSteps || bin >= bins.size()
                                    ? cadence.frames
                                    : bins[bin].first_frame;
    const double x = x_of(picture);
    // The outer labels grow inwards from their ticks, so long frame numbers do not run off the
    // image.
    const char* anchor = step == 0            ? "start"
                         : step == kAxisSteps ? "end"
                                              : "middle";
    svg += "<line x1=\"" + number(x) + "\" y1=\"" + std::to_string(kAxisY) +
           "\" x2=\"" + number(x) + "\" y2=\"" + std::to_string(kAxisY + 5) +
           "\" stroke=\"#000000\"/>\n<text x=\"" + number(x) + "\" y=\"" +
           std::to_string(kAxisY + 17) + "\" text-anchor=\"" + anchor +
           "\">frame " + std::to_string(frame) + "</text>\n";
  }
  svg += "</g>\n";

  // The legend.
  svg += "<g id=\"legend\">\n";
  int x = kBandLeft;
  for (std::size_t k = 0; k < kCadenceKinds; ++k) {
    const auto kind = static_cast<CadenceKind>(k);
    svg += "<rect id=\"legend-" + std::string(cadence_kind_code(kind)) +
           "\" x=\"" + std::to_string(x) + "\" y=\"" +
           std::to_string(kLegendY) + "\" width=\"14\" height=\"14\" fill=\"" +
           cadence_kind_colour(kind) + "\"/>\n<text x=\"" +
           std::to_string(x + 19) + "\" y=\"" + std::to_string(kLegendY + 11) +
           "\">" + cadence_kind_name(kind) + "</text>\n";
    // A fixed pitch, whatever the length of the name: the text starts 19 pixels in, which leaves
    // it 151 before the next entry.
    x += 170;
  }
  svg += "<path d=\"M" + std::to_string(x) + " " +
         std::to_string(kLegendY + 2) + "h10l-5 10z\" fill=\"" + kBreakColour +
         "\"/>\n<text x=\"" + std::to_string(x + 15) + "\" y=\"" +
         std::to_string(kLegendY + 11) + "\">cadence break</text>\n";
  x += 110;
  svg += "<line x1=\"" + std::to_string(x + 5) + "\" y1=\"" +
         std::to_string(kLegendY) + "\" x2=\"" + std::to_string(x + 5) +
         "\" y2=\"" + std::to_string(kLegendY + 14) +
         "\" stroke=\"#000000\"/>\n<text x=\"" + std::to_string(x + 12) +
         "\" y=\"" + std::to_string(kLegendY + 11) +
         "\">segment mark (identifiers)</text>\n</g>\n</svg>\n";
  return svg;
}

}  // namespace qvminfo
