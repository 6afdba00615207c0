// The 32-byte loops: AVX2. Built with -mavx2; called only where the processor has it.
#include <immintrin.h>

#include <cstdint>

#include "text/scan_conditions.h"
#include "text/x86/scan_shape.h"
#include "text/x86/x86_loops.h"

namespace veldor::x86 {
namespace {

struct Avx2 {
  using R = __m256i;
  using M = __m256i;
  static constexpr std::size_t kBytes = 32;
  static R load(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const R*>(p));
  }
  static R set1(unsigned char c) { return _mm256_set1_epi8(static_cast<char>(c)); }
  static R eq(R a, R b) { return _mm256_cmpeq_epi8(a, b); }
  static R and_(R a, R b) { return _mm256_and_si256(a, b); }
  static R or_(R a, R b) { return _mm256_or_si256(a, b); }
  static R all() { return _mm256_set1_epi8(-1); }
  static M at_most(R a, R b) { return _mm256_cmpeq_epi8(_mm256_min_epu8(a, b), a); }
  static R none() { return _mm256_setzero_si256(); }
  static uint64_t mask(R a) { return static_cast<uint32_t>(_mm256_movemask_epi8(a)); }
};

}  // namespace

std::size_t find_pair_avx2(const unsigned char* text, std::size_t from, std::size_t stop,
                           unsigned char first, unsigned char last, std::size_t span) {
  const BlockHit hit = find_pair_blocks<Avx2>(text, from, stop, first, last, span);
  return hit.found ? hit.at : find_pair_bytes(text, hit.at, stop, first, last, span);
}

std::size_t find_stripped_avx2(const unsigned char* text, std::size_t from, std::size_t limit,
                               unsigned char first, unsigned char second, bool two) {
  const BlockHit hit = find_stripped_blocks<Avx2>(text, from, limit, first, second, two);
  return hit.found ? hit.at : find_stripped_bytes(text, hit.at, first, second, two);
}

std::size_t find_probe_avx2(const unsigned char* text, std::size_t from, std::size_t limit,
                            const ProbeTerms& terms) {
  const BlockHit hit = find_probe_blocks<Avx2>(text, from, limit, terms);
  return hit.found ? hit.at : find_probe_bytes(text, hit.at, terms);
}

// The block that holds the terminator is the last one looked at; every block from `from`
// to it is read whole.
std::size_t find_probe_padded_avx2(const unsigned char* text, std::size_t from,
                                std::size_t limit, const ProbeTerms& terms) {
  static_assert(Avx2::kBytes <= kProbePadding, "a block reads no further than the padding");
  const BlockHit hit = find_probe_blocks<Avx2>(text, from, limit + Avx2::kBytes, terms);
  return hit.found ? hit.at : find_probe_bytes(text, hit.at, terms);
}

}  // namespace veldor::x86
