// The instruction sets of this x86-64 processor, asked once, and the loops of each set:
// every set takes the loops of the narrower one where it has none of its own.
#include "search/loop_sets.h"
#include "search/x86/x86_loops.h"

namespace veldor {
namespace {

struct Features {
  bool avx2;
  bool avx512;  // what the fold block loop needs
};

// The explicit init makes the answers safe however early the first call comes.
Features read_features() {
  __builtin_cpu_init();
  const bool avx2 = __builtin_cpu_supports("avx2") != 0;
  const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                      __builtin_cpu_supports("avx512vbmi") &&
                      __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi") &&
                      __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  return {avx2, avx512};
}

const Features& features() {
  static const Features f = read_features();
  return f;
}

constexpr SearchLoops kSse2{LoopSet::kSse2, x86::find_pair_sse2, x86::find_stripped_sse2,
                            x86::find_probe_sse2, x86::strip_blocks_sse2, nullptr};
constexpr SearchLoops kAvx2{LoopSet::kAvx2, x86::find_pair_avx2, x86::find_stripped_avx2,
                            x86::find_probe_avx2, x86::strip_blocks_sse2, nullptr};
constexpr SearchLoops kAvx512{LoopSet::kAvx512,       x86::find_pair_avx512,
                              x86::find_stripped_avx512, x86::find_probe_avx512,
                              x86::strip_blocks_sse2,    x86::fold_blocks_avx512};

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
