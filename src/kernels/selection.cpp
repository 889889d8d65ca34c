// The one place that knows which kernel sets a build has and which
// processor features each needs.
#include "kernels/selection.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>

#if defined(__x86_64__) || defined(__i386__)
#define PARSEQVM_X86_KERNELS 1
#include <cpuid.h>
#endif

namespace parseqvm {
namespace {

#if defined(PARSEQVM_X86_KERNELS)

struct CpuFeatures {
  bool sse2 = false;
  bool avx2 = false;    // with BMI1 and BMI2, and the OS saving the registers
  bool avx512 = false;  // F and BW, with AVX2's, the OS saving the registers
  bool fast_pext = false;
};

CpuFeatures read_cpu_features() {
  CpuFeatures features;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return features;
  const unsigned max_leaf = eax;
  // "AuthenticAMD", as the vendor registers spell it.
  const bool amd = ebx == 0x68747541 && edx == 0x69746E65 && ecx == 0x444D4163;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return features;
  features.sse2 = (edx >> 26 & 1u) != 0;
  const unsigned base_family = eax >> 8 & 0xFu;
  const unsigned family =
      base_family == 0xF ? base_family + (eax >> 20 & 0xFFu) : base_family;
  const bool osxsave = (ecx >> 27 & 1u) != 0;
  const bool avx = (ecx >> 28 & 1u) != 0;
  if (!osxsave || !avx || max_leaf < 7) return features;
  unsigned xcr0_low = 0, xcr0_high = 0;
  __asm__ volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  const bool os_saves_ymm = (xcr0_low & 6u) == 6u;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  const bool avx2 = (ebx >> 5 & 1u) != 0;
  const bool bmi1 = (ebx >> 3 & 1u) != 0;
  const bool bmi2 = (ebx >> 8 & 1u) != 0;
  features.avx2 = os_saves_ymm && avx2 && bmi1 && bmi2;
  // The mask registers and both halves of the 32 ZMM registers.
  const bool os_saves_zmm = (xcr0_low & 0xE6u) == 0xE6u;
  const bool avx512f = (ebx >> 16 & 1u) != 0;
  const bool avx512bw = (ebx >> 30 & 1u) != 0;
  features.avx512 = features.avx2 && os_saves_zmm && avx512f && avx512bw;
  // AMD processors before family 19h run PEXT in microcode, hundreds of
  // cycles each.
  features.fast_pext = bmi2 && !(amd && family < 0x19);
  return features;
}

#else

struct CpuFeatures {};
CpuFeatures read_cpu_features() { return {}; }

#endif

// Every set this build has, fastest first: what it needs of the processor,
// and whether it is worth choosing there over the sets after it.
struct Candidate {
  const KernelSet* kernels;
  bool (*runs_on)(const CpuFeatures& cpu);
  bool (*pays_on)(const CpuFeatures& cpu);
};

constexpr bool always(const CpuFeatures&) { return true; }

constexpr Candidate kCandidates[] = {
#if defined(__x86_64__)
    {&kAvx512Kernels, [](const CpuFeatures& cpu) { return cpu.avx512; },
     [](const CpuFeatures& cpu) { return cpu.fast_pext; }},
#endif
#if defined(PARSEQVM_X86_KERNELS)
    // PEXT in microcode makes the AVX2 set slower than SSE2. 32-bit builds
    // choose it too: the x86 DLL is the one most hosts load.
    {&kAvx2Kernels, [](const CpuFeatures& cpu) { return cpu.avx2; },
     [](const CpuFeatures& cpu) { return cpu.fast_pext; }},
    {&kSse2Kernels, [](const CpuFeatures& cpu) { return cpu.sse2; }, always},
#endif
    {&kFallbackKernels, always, always},
};

const KernelSet& fastest_runnable() {
  const CpuFeatures cpu = read_cpu_features();
  for (const Candidate& candidate : kCandidates) {
    if (candidate.runs_on(cpu) && candidate.pays_on(cpu)) {
      return *candidate.kernels;
    }
  }
  return kFallbackKernels;
}

// A cache of a pure function of the processor: threads that race on the
// first call compute the same set and store the same pointer.
std::atomic<const KernelSet*> selected{nullptr};

}  // namespace

const KernelSet& selected_kernels() {
  const KernelSet* kernels = selected.load(std::memory_order_acquire);
  if (kernels == nullptr) {
    kernels = &fastest_runnable();
    selected.store(kernels, std::memory_order_release);
  }
  return *kernels;
}

const char* selected_kernel_set_name() { return selected_kernels().name; }

std::size_t built_kernel_set_count() { return std::size(kCandidates); }

BuiltKernelSet built_kernel_set(std::size_t i) {
  const Candidate& candidate = kCandidates[i];
  return {candidate.kernels, candidate.runs_on(read_cpu_features())};
}

}  // namespace parseqvm
