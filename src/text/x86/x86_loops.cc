// The instruction sets of this x86-64 processor, asked once, and the loops of each set:
// every set takes the loops of the narrower one where it has none of its own.
#include <cpuid.h>

#include <cstdint>

#include "text/loop_sets.h"
#include "text/x86/x86_loops.h"

namespace veldor {
namespace {

struct Features {
  bool avx2;
  bool avx512;  // what the fold block loop needs
};

// The processor's own answers (CPUID), and the operating system's (XCR0): it must save
// the wider registers for the sets that use them. Asked on first use only, not at every
// start (CPUID is slow where the processor is virtual).
Features read_features() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return {false, false};
  const bool avx = (c & bit_AVX) != 0;
  const bool popcnt = (c & bit_POPCNT) != 0;
  uint32_t xcr0 = 0;
  if ((c & bit_OSXSAVE) != 0) {
    uint32_t high = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(high) : "c"(0));
  }
  const bool ymm_saved = (xcr0 & 0x06) == 0x06;  // SSE and AVX state
  const bool zmm_saved = (xcr0 & 0xE6) == 0xE6;  // and the mask and upper ZMM state
  if (__get_cpuid_max(0, nullptr) < 7) return {false, false};
  __cpuid_count(7, 0, a, b, c, d);
  const bool avx2 = avx && ymm_saved && (b & bit_AVX2) != 0;
  const bool avx512 = avx2 && zmm_saved && (b & bit_AVX512F) != 0 && (b & bit_AVX512BW) != 0 &&
                      (c & bit_AVX512VBMI) != 0 && (c & bit_AVX512VBMI2) != 0 &&
                      (b & bit_BMI) != 0 && (b & bit_BMI2) != 0 && popcnt;
  return {avx2, avx512};
}

const Features& features() {
  static const Features f = read_features();
  return f;
}

constexpr SearchLoops kSse2{LoopSet::kSse2,          x86::find_pair_sse2,
                            x86::find_stripped_sse2, x86::find_probe_sse2,
                            x86::find_probe_padded_sse2, x86::strip_blocks_sse2,
                            x86::copy_short_line_sse2, x86::line_start_sse2, nullptr, nullptr};
constexpr SearchLoops kAvx2{LoopSet::kAvx2,          x86::find_pair_avx2,
                            x86::find_stripped_avx2, x86::find_probe_avx2,
                            x86::find_probe_padded_avx2, x86::strip_blocks_sse2,
                            x86::copy_short_line_avx2, x86::line_start_avx2,
                            x86::parse_slots_avx2, nullptr};
constexpr SearchLoops kAvx512{LoopSet::kAvx512,            x86::find_pair_avx512,
                              x86::find_stripped_avx512,   x86::find_probe_avx512,
                              x86::find_probe_padded_avx512, x86::strip_blocks_sse2,
                              x86::copy_short_line_avx512, x86::line_start_avx512,
                              x86::parse_slots_avx2, x86::fold_blocks_avx512};

}  // namespace

const SearchLoops* processor_loops(LoopSet set) {
  switch (set) {
    case LoopSet::kSse2: return &kSse2;
    case LoopSet::kAvx2: return features().avx2 ? &kAvx2 : nullptr;
    case LoopSet::kAvx512: return features().avx512 ? &kAvx512 : nullptr;
    case LoopSet::kPortable: break;
  }
  return nullptr;
}

const char* processor_lacks(LoopSet set) {
  switch (set) {
    case LoopSet::kAvx2: return "this processor has no AVX2";
    case LoopSet::kAvx512:
      return "this processor lacks one of AVX-512 F, BW, VBMI, VBMI2, BMI1, BMI2, POPCNT";
    default: return "";
  }
}

}  // namespace veldor
