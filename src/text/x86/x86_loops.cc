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
};

// The processor's own answers (CPUID), and the operating system's (XCR0): it must save
// the wider registers for the sets that use them. Asked on first use only, not at every
// start (CPUID is slow where the processor is virtual).
Features read_features() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return {false};
  const bool avx = (c & bit_AVX) != 0;
  uint32_t xcr0 = 0;
  if ((c & bit_OSXSAVE) != 0) {
    uint32_t high = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(high) : "c"(0));
  }
  const bool ymm_saved = (xcr0 & 0x06) == 0x06;  // SSE and AVX state
  if (__get_cpuid_max(0, nullptr) < 7) return {false};
  __cpuid_count(7, 0, a, b, c, d);
  return {avx && ymm_saved && (b & bit_AVX2) != 0};
}

const Features& features() {
  static const Features f = read_features();
  return f;
}

constexpr SearchLoops kSse2{
    .set = LoopSet::kSse2,
    .find_pair = x86::find_pair_sse2,
    .find_stripped = x86::find_stripped_sse2,
    .find_probe = x86::find_probe_sse2,
    .find_classes = nullptr,  // SSE2 has no byte shuffle
    .find_probe_then = nullptr,
    .find_probe_padded = x86::find_probe_padded_sse2,
    .find_probe_starts = x86::find_probe_starts_sse2,
    .strip_blocks = x86::strip_blocks_sse2,
    .copy_short_line = x86::copy_short_line_sse2,
    .line_start = x86::line_start_sse2,
    .parse_slots = nullptr,
};
constexpr SearchLoops kAvx2{
    .set = LoopSet::kAvx2,
    .find_pair = x86::find_pair_avx2,
    .find_stripped = x86::find_stripped_avx2,
    .find_probe = x86::find_probe_avx2,
    .find_classes = x86::find_classes_avx2,
    .find_probe_then = x86::find_probe_then_avx2,
    .find_probe_padded = x86::find_probe_padded_avx2,
    .find_probe_starts = x86::find_probe_starts_avx2,
    .strip_blocks = x86::strip_blocks_sse2,
    .copy_short_line = x86::copy_short_line_avx2,
    .line_start = x86::line_start_avx2,
    .parse_slots = x86::parse_slots_avx2,
};

}  // namespace

const SearchLoops* processor_loops(LoopSet set) {
  switch (set) {
    case LoopSet::kSse2: return &kSse2;
    case LoopSet::kAvx2: return features().avx2 ? &kAvx2 : nullptr;
    case LoopSet::kPortable: break;
  }
  return nullptr;
}

const char* processor_lacks(LoopSet set) {
  switch (set) {
    case LoopSet::kAvx2: return "this processor has no AVX2";
    default: return "";
  }
}

}  // namespace veldor
