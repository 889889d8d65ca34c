/*
 * Builds a frame-map file as text in memory and writes it out in chunks of about 1 MiB.
 * generate_frame_map draws group sizes, identifier changes and position steps from one Random, and
 * FlagRuns draws its run kinds and lengths from that same object. The sequence of draws therefore
 * fixes the file: a draw that is added, dropped or moved changes the output for a given seed.
 */
#include "frame_map_generator.h"

#include <cstdio>
#include <string>

namespace parseqvm_bench {
namespace {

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
    // The divisor is the count of values: between(12, 15) takes next() % 4, which is 0 to 3, and
    // adds 12. `low` must not exceed `high`.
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
    // left_ starts at 0, so the first call draws a run. Kind 0 is the cadence, 1 gives 2s and 2
    // gives 0s.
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

void append_number(std::string& out, std::uint64_t value, int base) {
  char digits[24];
  int n = 0;
  // The do loop writes one digit even for 0. Digits come lowest first and are added in reverse: 26
  // in base 16 gives A, then 1, and is appended as 1A.
  do {
    digits[n++] = "0123456789ABCDEF"[value % static_cast<unsigned>(base)];
    value /= static_cast<unsigned>(base);
  } while (value != 0);
  while (n > 0) out += digits[--n];
}

}  // namespace

bool generate_frame_map(const std::string& path,
                        const GeneratorOptions& options) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  Random random(options.seed);
  FlagRuns flags(random);
  std::string out = "QuorvelFrameMap\n1\nField_Operation=" +
                    std::to_string(options.field_operation) +
                    "\nFrame_Rate=" + std::to_string(options.frame_rate) + "\n";

  std::uint64_t group = 0;
  std::uint64_t position = 0;
  std::uint64_t id_first = 1;
  std::uint64_t id_second = 1;
  std::uint64_t groups_until_change = random.between(100, 600);
  bool ok = true;
  for (std::uint64_t picture = 0; picture < options.pictures;) {
    // The last group is cut to the pictures left, so the loop ends exactly at options.pictures.
    const std::uint64_t group_size = std::min<std::uint64_t>(
        random.between(12, 15), options.pictures - picture);
    if (--groups_until_change == 0) {
      if (random.next() % 3 == 0) {
        ++id_first;
        id_second = 1;
      } else {
        ++id_second;
      }
      groups_until_change = random.between(100, 600);
    }
    out += "7 ";
    append_number(out, group++, 10);
    out += ' ';
    append_number(out, position, 16);
    out += ' ';
    append_number(out, id_first, 10);
    out += ' ';
    append_number(out, id_second, 10);
    out += ' ';
    for (std::uint64_t i = 0; i < group_size; ++i) {
      out += flags.next();
      if (random.next() % 1000 == 0) out += 'x';
      out += '\n';
    }
    picture += group_size;
    position += random.between(20, 60);
    if (out.size() > (1u << 20)) {
      ok = ok && std::fwrite(out.data(), 1, out.size(), file) == out.size();
      out.clear();
    }
  }
  out += "9\n";
  ok = ok && std::fwrite(out.data(), 1, out.size(), file) == out.size();
  // fclose comes first so that the file is closed even after a failed write.
  return std::fclose(file) == 0 && ok;
}

}  // namespace parseqvm_bench
