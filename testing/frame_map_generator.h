// Writes realistic frame-map files for benchmarks and tests: group headers
// every 12 to 15 pictures with growing positions, identifier pairs that
// change every few hundred groups, long runs of the film cadence 2 3 0 1 and
// of plain 2 or 0 pictures, and an occasional x. The same seed gives the
// same file.
//
// Each shape writes the same pictures, groups and identifiers in another
// way that writers of these files use, one that the format reads the same:
// a shape's file gives the same frame count and marks as the realistic file
// of the same options, under every field operation.
#ifndef PARSEQVM_TESTING_FRAME_MAP_GENERATOR_H
#define PARSEQVM_TESTING_FRAME_MAP_GENERATOR_H

#include <cstdint>
#include <span>
#include <string>

namespace parseqvm_bench {

enum class Shape {
  realistic,             // one entry a line, LF line ends, single blanks
  trailing_blank,        // a blank before every line end
  tab_indent,            // every entry line indented by a tab
  space_indent,          // every entry line indented by four blanks
  lone_cr,               // lines ended by a lone CR
  cr_lf,                 // lines ended by CR LF
  hex_prefix,            // group positions written with a 0x prefix
  blank_lines,           // a blank line after every entry line
  zero_padded_flags,     // every flag written with a leading zero: 02
  signed_flags,          // flags written as +2, 002 or +0002, mixed
  varying_headers,       // header spacing and number widths change per group
  header_every_picture,  // every picture written as a group header
  wrapping_flags,        // every flag a ten-digit number: 4294967298 is 2
};

struct ShapeInfo {
  Shape shape;
  const char* name;
  const char* description;
};

// Every shape, the realistic one first.
std::span<const ShapeInfo> all_shapes();

// The shape of that name; false when there is none.
bool shape_by_name(const std::string& name, Shape& shape);

const char* shape_name(Shape shape);

struct GeneratorOptions {
  std::uint64_t pictures = 1000000;
  int field_operation = 0;
  std::int32_t frame_rate = 29970;
  std::uint64_t seed = 1;
  Shape shape = Shape::realistic;
};

// Writes the file; returns false when it cannot be written.
bool generate_frame_map(const std::string& path,
                        const GeneratorOptions& options);

}  // namespace parseqvm_bench

#endif
