// Every shape of file that the benchmark measures reads the same as the
// realistic file it varies: the same result, frame count, frame rate and
// marks through the built library, under every field operation. The shapes
// run the reader off its most common paths (blanks before line ends,
// indentation, CR line ends, 0x positions, padded or signed flags, headers
// that change their layout, a header at every picture, flags that wrap), so
// this also holds every fast path to the rules it shortcuts.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "testing/frame_map_generator.h"
#include "testing/library_loader.h"
#include "testing/temp_folder.h"

namespace parseqvm_bench {

// Test names carry the shape; this keeps gtest from dumping its bytes.
void PrintTo(const ShapeInfo& info, std::ostream* os) { *os << info.name; }

}  // namespace parseqvm_bench

namespace parseqvm_tests {
namespace {

using parseqvm_bench::GeneratorOptions;
using parseqvm_bench::Shape;
using parseqvm_bench::ShapeInfo;

// The call's result followed by the elements it wrote: frame count, frame
// rate and the marks.
std::vector<std::int32_t> read_results(const std::string& path) {
  const ParseQVMFunction parse = library_under_test().parse();
  if (parse == nullptr) {
    ADD_FAILURE() << "cannot load " PARSEQVM_LIBRARY_PATH;
    return {};
  }
  std::vector<std::int32_t> out(2 + 3 * 4000, -7);
  const std::int32_t marks =
      parse(path.c_str(), out.data(), static_cast<std::int32_t>(out.size()));
  std::vector<std::int32_t> results = {marks};
  if (marks >= 0) {
    results.insert(results.end(), out.begin(), out.begin() + 2 + 3 * marks);
  }
  return results;
}

std::string contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Whether the text shows the shape: a piece of text that the shape's file
// holds and the realistic one does not, so that a shape cannot quietly fall
// back to the realistic layout.
bool shows_shape(Shape shape, const std::string& text) {
  const auto holds = [&text](const char* piece) {
    return text.find(piece) != std::string::npos;
  };
  switch (shape) {
    case Shape::trailing_blank:
      return holds(" \n");
    case Shape::tab_indent:
      return holds("\n\t");
    case Shape::space_indent:
      return holds("\n    ");
    case Shape::lone_cr:
      return holds("\r") && !holds("\n");
    case Shape::cr_lf:
      return holds("\r\n");
    case Shape::hex_prefix:
      return holds("7 0 0x0 1 1 ");
    case Shape::blank_lines:
      return holds("\n\n");
    case Shape::zero_padded_flags:
      return holds("\n02");
    case Shape::signed_flags:
      return holds("\n+000") && holds("\n00");
    case Shape::varying_headers:
      return holds("\t000000000");
    case Shape::header_every_picture:
      return !holds("\n0\n") && !holds("\n2\n");
    case Shape::wrapping_flags:
      return holds("\n4294967298");
    case Shape::realistic:
      break;
  }
  return false;
}

class ShapeTest : public testing::TestWithParam<ShapeInfo> {};

TEST_P(ShapeTest, ReadsTheSameAsTheRealisticFile) {
  const Shape shape = GetParam().shape;
  TempFolder folder;
  // One picture, one short group, and enough groups for several
  // identifier changes; seeds that change the runs and the pairs.
  for (const std::uint64_t pictures : {1u, 14u, 3001u, 40000u}) {
    for (const int operation : {0, 1, 2}) {
      GeneratorOptions options;
      options.pictures = pictures;
      options.field_operation = operation;
      options.seed = pictures + static_cast<std::uint64_t>(operation);
      const std::string realistic = folder.file("realistic.qvm");
      const std::string varied = folder.file("shape.qvm");
      ASSERT_TRUE(parseqvm_bench::generate_frame_map(realistic, options));
      options.shape = shape;
      ASSERT_TRUE(parseqvm_bench::generate_frame_map(varied, options));

      const std::string where = std::to_string(pictures) + " pictures, " +
                                "field operation " + std::to_string(operation);
      const std::vector<std::int32_t> expected = read_results(realistic);
      ASSERT_GE(expected.size(), 6u) << where;
      if (pictures == 40000) {
        EXPECT_GE(expected[0], 3) << "too few marks to compare: " << where;
      }
      EXPECT_EQ(read_results(varied), expected) << where;
      if (pictures > 14) {
        EXPECT_TRUE(shows_shape(shape, contents(varied))) << where;
        EXPECT_FALSE(shows_shape(shape, contents(realistic))) << where;
      }
    }
  }
}

std::vector<ShapeInfo> varied_shapes() {
  const auto shapes = parseqvm_bench::all_shapes();
  return {shapes.begin() + 1, shapes.end()};
}

std::string shape_test_name(const testing::TestParamInfo<ShapeInfo>& info) {
  std::string name;
  for (const char* c = info.param.name; *c != '\0'; ++c) {
    name += *c == '-' ? '_' : *c;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShapeTest, testing::ValuesIn(varied_shapes()),
                         shape_test_name);

}  // namespace
}  // namespace parseqvm_tests
