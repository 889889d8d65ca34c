// The words of a frame-map header: the magic that its first line must hold,
// the one version this library reads, and the keys of the two key lines,
// each followed by its decimal number.
#ifndef PARSEQVM_FORMAT_HEADER_WORDS_H
#define PARSEQVM_FORMAT_HEADER_WORDS_H

namespace parseqvm {

inline constexpr char kMagic[] = "QuorvelFrameMap";
inline constexpr int kSupportedVersion = 1;

inline constexpr char kFieldOperationKey[] = "Field_Operation=";
inline constexpr char kFrameRateKey[] = "Frame_Rate=";

}  // namespace parseqvm

#endif
