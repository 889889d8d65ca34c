// The tables of a classification by nibbles, computed from the byte classes
// (kernels/byte_classes.h) at compile time: a byte's class bits are the AND
// of one table's entry for its low nibble and another's for its high nibble,
// so that sixteen-entry shuffles classify every byte of a vector at once.
//
// A bit of the tables stands for one product: the bytes whose low nibble is
// in a set L and whose high nibble is in a set H. A class that is one such
// product takes one bit; any other takes a bit for each product of a union
// of them. There are eight bits. A class set that needs more does not build,
// and the tables are checked here against the classes for all 256 bytes.
#ifndef PARSEQVM_KERNELS_NIBBLE_TABLES_H
#define PARSEQVM_KERNELS_NIBBLE_TABLES_H

#include <cstdint>

#include "kernels/byte_classes.h"

namespace parseqvm {

// A set of nibbles: bit n for nibble n.
using NibbleSet = std::uint16_t;

struct NibbleProduct {
  NibbleSet low = 0;
  NibbleSet high = 0;
};

// A class as a union of products, at most one for each high nibble.
struct NibbleProducts {
  unsigned count = 0;
  NibbleProduct products[16] = {};
};

// The low nibbles of the bytes of a class whose high nibble is `high`.
constexpr NibbleSet low_nibbles_of(ByteClass byte_class, unsigned high) {
  NibbleSet low = 0;
  for (unsigned nibble = 0; nibble < 16; ++nibble) {
    if (in_class(byte_class, static_cast<unsigned char>(high << 4 | nibble))) {
      low = static_cast<NibbleSet>(low | 1u << nibble);
    }
  }
  return low;
}

// The high nibbles with the same set of low nibbles make one product.
constexpr NibbleProducts products_of(ByteClass byte_class) {
  NibbleProducts found;
  for (unsigned high = 0; high < 16; ++high) {
    const NibbleSet low = low_nibbles_of(byte_class, high);
    if (low == 0) continue;
    unsigned i = 0;
    while (i < found.count && found.products[i].low != low) ++i;
    if (i == found.count) found.products[found.count++].low = low;
    found.products[i].high =
        static_cast<NibbleSet>(found.products[i].high | 1u << high);
  }
  return found;
}

struct NibbleTables {
  static constexpr unsigned kBits = 8;

  unsigned char by_low_nibble[16] = {};
  unsigned char by_high_nibble[16] = {};
  // The bits that stand for each class.
  unsigned char class_bits[kByteClassCount] = {};
  unsigned bits_needed = 0;

  // A byte's class bits by the two lookups.
  constexpr unsigned char bits_of(unsigned char c) const {
    return static_cast<unsigned char>(by_low_nibble[c & 0xFu] &
                                      by_high_nibble[c >> 4]);
  }
  constexpr bool in_class(ByteClass byte_class, unsigned char c) const {
    return (bits_of(c) & class_bits[byte_class]) != 0;
  }
};

// The classes of several products take the lowest bits, so that none of
// their bits is bit 7: a kernel then finds such a class by adding 0x7F to
// the byte's bits of the class, which carries into bit 7 unless all are
// clear (kernels/avx2.cpp).
constexpr NibbleTables derive_nibble_tables() {
  NibbleTables tables;
  for (unsigned pass = 0; pass < 2; ++pass) {
    const bool several_products = pass == 0;
    for (unsigned k = 0; k < kByteClassCount; ++k) {
      const NibbleProducts products = products_of(static_cast<ByteClass>(k));
      if ((products.count > 1) != several_products) continue;
      for (unsigned i = 0; i < products.count; ++i) {
        const unsigned bit = tables.bits_needed++;
        if (bit >= NibbleTables::kBits) continue;
        const auto mask = static_cast<unsigned char>(1u << bit);
        tables.class_bits[k] =
            static_cast<unsigned char>(tables.class_bits[k] | mask);
        for (unsigned nibble = 0; nibble < 16; ++nibble) {
          if ((products.products[i].low >> nibble & 1u) != 0) {
            tables.by_low_nibble[nibble] =
                static_cast<unsigned char>(tables.by_low_nibble[nibble] | mask);
          }
          if ((products.products[i].high >> nibble & 1u) != 0) {
            tables.by_high_nibble[nibble] = static_cast<unsigned char>(
                tables.by_high_nibble[nibble] | mask);
          }
        }
      }
    }
  }
  return tables;
}

inline constexpr NibbleTables kNibbleTables = derive_nibble_tables();

static_assert(kNibbleTables.bits_needed <= NibbleTables::kBits,
              "the byte classes need more than the eight bits of a nibble "
              "lookup: a class that is no set of low nibbles under a set of "
              "high nibbles takes a bit for each distinct set of low nibbles "
              "among its high nibbles (see products_of)");

namespace nibble_table_checks {
// (Tables that do not fit have failed above.)
constexpr bool classifies_every_byte_as_the_classes() {
  if (kNibbleTables.bits_needed > NibbleTables::kBits) return true;
  for (unsigned k = 0; k < kByteClassCount; ++k) {
    const auto byte_class = static_cast<ByteClass>(k);
    for (unsigned c = 0; c < 256; ++c) {
      const auto byte = static_cast<unsigned char>(c);
      if (kNibbleTables.in_class(byte_class, byte) !=
          in_class(byte_class, byte)) {
        return false;
      }
    }
  }
  return true;
}
constexpr bool no_class_of_several_bits_has_bit_7() {
  for (const unsigned char bits : kNibbleTables.class_bits) {
    if ((bits & (bits - 1)) != 0 && (bits & 0x80u) != 0) return false;
  }
  return true;
}
}  // namespace nibble_table_checks
static_assert(nibble_table_checks::classifies_every_byte_as_the_classes(),
              "the nibble tables must classify every byte as the byte "
              "classes do");
static_assert(nibble_table_checks::no_class_of_several_bits_has_bit_7(),
              "a class of several bits is found by a carry into bit 7, so "
              "none of its bits may be bit 7");

}  // namespace parseqvm

#endif
