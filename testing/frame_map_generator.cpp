#include "testing/frame_map_generator.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

namespace parseqvm_bench {
namespace {

constexpr std::array<ShapeInfo, 13> kShapes = {{
    {Shape::realistic, "realistic",
     "one entry a line, LF line ends, single blanks"},
    {Shape::trailing_blank, "trailing-blank", "a blank before every line end"},
    {Shape::tab_indent, "tab-indent", "every entry line indented by a tab"},
    {Shape::space_indent, "space-indent",
     "every entry line indented by four blanks"},
    {Shape::lone_cr, "lone-cr", "lines ended by a lone CR"},
    {Shape::cr_lf, "cr-lf", "lines ended by CR LF"},
    {Shape::hex_prefix, "hex-prefix",
     "group positions written with a 0x prefix"},
    {Shape::blank_lines, "blank-lines", "a blank line after every entry"},
    {Shape::zero_padded_flags, "zero-padded-flags",
     "every flag written with a leading zero (02)"},
    {Shape::signed_flags, "signed-flags",
     "flags written as +2, 002 or +0002, mixed"},
    {Shape::varying_headers, "varying-headers",
     "header blanks, tabs and number widths change from group to group, "
     "identifiers of 9 to 12 digits in some groups"},
    {Shape::header_every_picture, "header-every-picture",
     "worst case: every picture written as a group header with its flag"},
    {Shape::wrapping_flags, "wrapping-flags",
     "worst case: every flag a ten-digit number that wraps (4294967298 is "
     "2)"},
}};

// splitmix64: small, fast, and the same on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // A number from `low` to `high`, both included.
  std::uint64_t between(std::uint64_t low, std::uint64_t high) {
    return low + next() % (high - low + 1);
  }

 private:
  std::uint64_t state_;
};

// The flags of runs of pictures: film cadence, plain top-field-first, or
// plain bottom-field-first.
class FlagRuns {
 public:
  explicit FlagRuns(Random& random) : random_(random) {}
  char next() {
    if (left_ == 0) {
      kind_ = static_cast<int>(random_.between(0, 2));
      left_ = random_.between(200, 5000);
      phase_ = 0;
    }
    --left_;
    static const char kCadence[] = {'2', '3', '0', '1'};
    if (kind_ == 0) return kCadence[phase_++ % 4];
    return kind_ == 1 ? '2' : '0';
  }

 private:
  Random& random_;
  int kind_ = 0;
  std::uint64_t left_ = 0;
  unsigned phase_ = 0;
};

// A number in base 10 or 16 (upper-case digits), at least `width` digits
// wide with leading zeros.
void append_number(std::string& out, std::uint64_t value, int base,
                   int width = 1, bool lower = false) {
  const char* digits_of = lower ? "0123456789abcdef" : "0123456789ABCDEF";
  char digits[24];
  int n = 0;
  do {
    digits[n++] = digits_of[value % static_cast<unsigned>(base)];
    value /= static_cast<unsigned>(base);
  } while (value != 0);
  while (n < width) digits[n++] = '0';
  while (n > 0) out += digits[--n];
}

// One group as every shape has it: the same fields and flags.
struct Group {
  std::uint64_t number;
  std::uint64_t position;
  std::uint64_t id_first;
  std::uint64_t id_second;
};

// Writes the entries of one shape. Whatever it varies comes from a random
// source of its own, so that the pictures and groups stay those of the
// realistic file.
class ShapeWriter {
 public:
  ShapeWriter(Shape shape, std::uint64_t seed)
      : shape_(shape), style_(seed ^ 0x5EEDF00Du) {}

  // A line end; after an entry line, a blank line as well in blank_lines.
  void end_line(std::string& out, bool entry) const {
    switch (shape_) {
      case Shape::trailing_blank:
        out += " \n";
        return;
      case Shape::lone_cr:
        out += '\r';
        return;
      case Shape::cr_lf:
        out += "\r\n";
        return;
      case Shape::blank_lines:
        out += entry ? "\n\n" : "\n";
        return;
      default:
        out += '\n';
    }
  }

  void indent(std::string& out) const {
    if (shape_ == Shape::tab_indent) out += '\t';
    if (shape_ == Shape::space_indent) out += "    ";
  }

  // A picture flag of one digit, then the x when the picture has one.
  void flag(std::string& out, char digit, bool x) {
    const unsigned value = static_cast<unsigned>(digit - '0');
    switch (shape_) {
      case Shape::zero_padded_flags:
        out += '0';
        out += digit;
        break;
      case Shape::signed_flags: {
        static const char* kPrefixes[] = {"+", "00", "+000"};
        out += kPrefixes[style_.next() % 3];
        out += digit;
        break;
      }
      case Shape::wrapping_flags:
        // 2^32 plus the flag: ten digits that wrap to the flag itself.
        append_number(out, (std::uint64_t{1} << 32) + value, 10);
        break;
      default:
        out += digit;
    }
    if (x) out += 'x';
  }

  // The group header's entry value and four fields, up to the blank before
  // the group's first flag.
  void header(std::string& out, const Group& group) {
    if (shape_ != Shape::varying_headers) {
      out += "7 ";
      append_number(out, group.number, 10);
      out += shape_ == Shape::hex_prefix ? " 0x" : " ";
      append_number(out, group.position, 16);
      out += ' ';
      append_number(out, group.id_first, 10);
      out += ' ';
      append_number(out, group.id_second, 10);
      out += ' ';
      return;
    }
    // Blanks and tabs between the fields, leading zeros in the numbers,
    // the position in either letter case, and in some groups identifiers
    // wider than eight digits.
    const bool wide_ids = style_.next() % 4 == 0;
    out += '7';
    separator(out);
    append_number(out, group.number, 10, static_cast<int>(style_.next() % 8));
    separator(out);
    append_number(out, group.position, 16, static_cast<int>(style_.next() % 11),
                  style_.next() % 2 == 0);
    separator(out);
    append_number(out, group.id_first, 10, id_width(wide_ids));
    separator(out);
    append_number(out, group.id_second, 10, id_width(wide_ids));
    separator(out);
  }

 private:
  void separator(std::string& out) {
    static const char* kSeparators[] = {" ", "  ", "\t", " \t", "   "};
    out += kSeparators[style_.next() % 5];
  }
  int id_width(bool wide) {
    return static_cast<int>(wide ? style_.between(9, 12) : style_.next() % 3);
  }

  Shape shape_;
  Random style_;
};

}  // namespace

std::span<const ShapeInfo> all_shapes() { return kShapes; }

bool shape_by_name(const std::string& name, Shape& shape) {
  for (const ShapeInfo& info : kShapes) {
    if (name == info.name) {
      shape = info.shape;
      return true;
    }
  }
  return false;
}

const char* shape_name(Shape shape) {
  for (const ShapeInfo& info : kShapes) {
    if (info.shape == shape) return info.name;
  }
  return "?";
}

bool generate_frame_map(const std::string& path,
                        const GeneratorOptions& options) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  Random random(options.seed);
  FlagRuns flags(random);
  ShapeWriter writer(options.shape, options.seed);
  std::string out = "QuorvelFrameMap";
  writer.end_line(out, false);
  out += '1';
  writer.end_line(out, false);
  out += "Field_Operation=" + std::to_string(options.field_operation);
  writer.end_line(out, false);
  out += "Frame_Rate=" + std::to_string(options.frame_rate);
  writer.end_line(out, false);

  Group group{0, 0, 1, 1};
  std::uint64_t groups_until_change = random.between(100, 600);
  bool ok = true;
  for (std::uint64_t picture = 0; picture < options.pictures;) {
    const std::uint64_t group_size = std::min<std::uint64_t>(
        random.between(12, 15), options.pictures - picture);
    if (--groups_until_change == 0) {
      if (random.next() % 3 == 0) {
        ++group.id_first;
        group.id_second = 1;
      } else {
        ++group.id_second;
      }
      groups_until_change = random.between(100, 600);
    }
    for (std::uint64_t i = 0; i < group_size; ++i) {
      writer.indent(out);
      if (i == 0 || options.shape == Shape::header_every_picture) {
        writer.header(out, group);
      }
      const char digit = flags.next();
      writer.flag(out, digit, random.next() % 1000 == 0);
      writer.end_line(out, true);
    }
    ++group.number;
    picture += group_size;
    group.position += random.between(20, 60);
    if (out.size() > (1u << 20)) {
      ok = ok && std::fwrite(out.data(), 1, out.size(), file) == out.size();
      out.clear();
    }
  }
  writer.indent(out);
  out += '9';
  writer.end_line(out, true);
  ok = ok && std::fwrite(out.data(), 1, out.size(), file) == out.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace parseqvm_bench
