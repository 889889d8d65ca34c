#include "framemap/cr_lf_fold.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <tmmintrin.h>
#endif

namespace parseqvm {
namespace {

// The pairs from `in` to the chunk's end, a byte at a time, writing from
// `out`; returns the end of what was written.
unsigned char* fold_rest(const unsigned char* in, const unsigned char* end,
                         unsigned char* out) {
  while (in < end) {
    if (in[0] == '\r' && in + 1 < end && in[1] == '\n') {
      ++in;  // drop the CR; the LF is copied next
      continue;
    }
    *out++ = *in++;
  }
  return out;
}

unsigned char* first_cr(unsigned char* data, std::size_t length) {
  if (length == 0) return nullptr;  // data may then be null
  return static_cast<unsigned char*>(std::memchr(data, '\r', length));
}

}  // namespace

std::size_t fold_cr_lf_bytewise(unsigned char* data, std::size_t length) {
  unsigned char* const from = first_cr(data, length);
  if (from == nullptr) return length;
  return static_cast<std::size_t>(fold_rest(from, data + length, from) - data);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

namespace {

// For each set of bytes to drop from 8 (bit i for byte i), the shuffle
// that gathers the kept bytes of those 8 at the front (0x80 makes a zero),
// and how many are kept: a count from the table, since the baseline
// instruction set has no population count.
struct CompressTable {
  alignas(16) std::array<std::array<std::uint8_t, 16>, 256> shuffles{};
  std::array<std::uint8_t, 256> kept{};

  constexpr CompressTable() {
    for (std::uint32_t drop = 0; drop < 256; ++drop) {
      std::uint8_t count = 0;
      for (std::uint8_t i = 0; i < 8; ++i) {
        if ((drop >> i & 1u) == 0) shuffles[drop][count++] = i;
      }
      kept[drop] = count;
      while (count < 16) shuffles[drop][count++] = 0x80;
    }
  }
};
constexpr CompressTable kCompress;

__attribute__((target("ssse3"))) __m128i kept_bytes(__m128i bytes,
                                                    std::uint32_t drop,
                                                    __m128i offset) {
  const __m128i shuffle = _mm_add_epi8(
      _mm_load_si128(
          reinterpret_cast<const __m128i*>(kCompress.shuffles[drop].data())),
      offset);
  return _mm_shuffle_epi8(bytes, shuffle);
}

}  // namespace

bool shuffle_fold_usable() { return __builtin_cpu_supports("ssse3"); }

// Sixteen bytes per step, read before anything is written over them: the
// output never runs ahead of the input, and each half's 8 bytes are stored
// below the next step's input.
__attribute__((target("ssse3"))) std::size_t fold_cr_lf_shuffle(
    unsigned char* data, std::size_t length) {
  unsigned char* const from = first_cr(data, length);
  if (from == nullptr) return length;
  const unsigned char* const end = data + length;
  const unsigned char* in = from;
  unsigned char* out = from;
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i high_half = _mm_set1_epi8(8);
  // A pair's LF may be the byte after the sixteen, which is read too.
  while (end - in > 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i next =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 1));
    const std::uint32_t pairs = static_cast<std::uint32_t>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(next, lf))));
    if (pairs == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
      out += 16;
    } else {
      const std::uint32_t low = pairs & 0xFFu;
      const std::uint32_t high = pairs >> 8;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                       kept_bytes(bytes, low, _mm_setzero_si128()));
      out += kCompress.kept[low];
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                       kept_bytes(bytes, high, high_half));
      out += kCompress.kept[high];
    }
    in += 16;
  }
  return static_cast<std::size_t>(fold_rest(in, end, out) - data);
}

std::size_t fold_cr_lf(unsigned char* data, std::size_t length) {
  return shuffle_fold_usable() ? fold_cr_lf_shuffle(data, length)
                               : fold_cr_lf_bytewise(data, length);
}

#else

std::size_t fold_cr_lf(unsigned char* data, std::size_t length) {
  return fold_cr_lf_bytewise(data, length);
}

#endif

}  // namespace parseqvm
