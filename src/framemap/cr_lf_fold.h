// The text-mode rule that delivers a CR immediately followed by an LF as
// the LF alone, applied to a chunk in place.
//
// Files written in text mode on Windows have a CR LF at every line end, so
// in them the fold touches every few bytes. Where the processor has SSSE3
// (nearly every x86-64 one; it is checked at run time) sixteen bytes are
// folded per step with a byte shuffle; elsewhere, and for the last bytes
// of a chunk, a byte at a time. Both give the same result.
#ifndef PARSEQVM_FRAMEMAP_CR_LF_FOLD_H
#define PARSEQVM_FRAMEMAP_CR_LF_FOLD_H

#include <cstddef>

namespace parseqvm {

// Folds every CR LF pair of data[0, length) into its LF and returns the new
// length. A CR in the last byte is left alone: its partner, if any, is in
// the next chunk.
std::size_t fold_cr_lf(unsigned char* data, std::size_t length);

// The two ways of folding, for tests. The shuffle exists only where
// kHaveShuffleFold is true, and may be used only when shuffle_fold_usable().
std::size_t fold_cr_lf_bytewise(unsigned char* data, std::size_t length);

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
inline constexpr bool kHaveShuffleFold = true;
bool shuffle_fold_usable();
std::size_t fold_cr_lf_shuffle(unsigned char* data, std::size_t length);
#else
inline constexpr bool kHaveShuffleFold = false;
#endif

}  // namespace parseqvm

#endif
