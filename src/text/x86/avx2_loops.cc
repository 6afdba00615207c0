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
  static void store(unsigned char* p, R v) { _mm256_storeu_si256(reinterpret_cast<R*>(p), v); }
  static R set1(unsigned char c) { return _mm256_set1_epi8(static_cast<char>(c)); }
  static R eq(R a, R b) { return _mm256_cmpeq_epi8(a, b); }
  static R and_(R a, R b) { return _mm256_and_si256(a, b); }
  static R or_(R a, R b) { return _mm256_or_si256(a, b); }
  static R xor_(R a, R b) { return _mm256_xor_si256(a, b); }
  static R sub(R a, R b) { return _mm256_sub_epi8(a, b); }
  static R all() { return _mm256_set1_epi8(-1); }
  static M at_most(R a, R b) { return _mm256_cmpeq_epi8(_mm256_min_epu8(a, b), a); }
  static R none() { return _mm256_setzero_si256(); }
  static uint64_t mask(R a) { return static_cast<uint32_t>(_mm256_movemask_epi8(a)); }
};

// The classes of ProbeClasses for 32 positions: each byte's halves look up their classes
// in the 16-byte tables (the same in both lanes).
class ClassTables {
 public:
  explicit ClassTables(const ProbeClasses& c)
      : low0_(table(c.low0)), high0_(table(c.high0)), low1_(table(c.low1)),
        high1_(table(c.high1)), halves_(_mm256_set1_epi8(0x0F)) {}
  // The classes that the bytes of v, each followed by the byte of n in its place, share.
  [[nodiscard]] __m256i at(__m256i v, __m256i n) const {
    return _mm256_and_si256(of(v, low0_, high0_), of(n, low1_, high1_));
  }

 private:
  static __m256i table(const uint8_t* t) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
  }
  [[nodiscard]] __m256i of(__m256i v, __m256i low, __m256i high) const {
    const __m256i high_halves = _mm256_and_si256(_mm256_srli_epi16(v, 4), halves_);
    return _mm256_and_si256(_mm256_shuffle_epi8(low, _mm256_and_si256(v, halves_)),
                            _mm256_shuffle_epi8(high, high_halves));
  }
  __m256i low0_, high0_, low1_, high1_, halves_;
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

// A place is where the masks looked up for a byte and the one behind it share a bit.
std::size_t find_classes_avx2(const unsigned char* text, std::size_t from, std::size_t limit,
                              const ProbeClasses& classes) {
  const ClassTables tables(classes);
  const __m256i zero = _mm256_setzero_si256();
  const BlockHit hit = first_in_blocks<Avx2>(from, limit, [&](std::size_t at) {
    const __m256i v = Avx2::load(text + at);
    const __m256i none =
        _mm256_cmpeq_epi8(tables.at(v, Avx2::load(text + at + 1)), zero);
    // a class there, or the zero byte
    return (Avx2::mask(none) ^ 0xFFFFFFFFu) | Avx2::mask(_mm256_cmpeq_epi8(v, zero));
  });
  return hit.found ? hit.at : find_classes_bytes(text, hit.at, classes);
}

namespace {

// The terms' mask at p (NP terms of two bytes, dispatched by their number) and the classes
// of the two bytes at p + 2.
template <int NP>
BlockHit probe_then_blocks(const unsigned char* text, std::size_t from, std::size_t stop,
                           const ProbeTerms& terms, const ProbeClasses& classes) {
  const ProbeMask<Avx2, 0, NP> mask(terms.first, terms.second);
  const ClassTables tables(classes);
  const __m256i zero = _mm256_setzero_si256();
  return first_in_blocks<Avx2>(from, stop, [&](std::size_t at) {
    const __m256i v = Avx2::load(text + at);
    const __m256i behind = tables.at(Avx2::load(text + at + 2), Avx2::load(text + at + 3));
    const __m256i found = _mm256_andnot_si256(_mm256_cmpeq_epi8(behind, zero),
                                              mask.at(text + at, v, Avx2::none()));
    return Avx2::mask(_mm256_or_si256(found, _mm256_cmpeq_epi8(v, zero)));
  });
}

}  // namespace

// The blocks read three bytes past their last position: they end where that would pass
// text[limit].
std::size_t find_probe_then_avx2(const unsigned char* text, std::size_t from, std::size_t limit,
                                 const ProbeTerms& terms, const ProbeClasses& classes) {
  const std::size_t stop = limit >= 2 ? limit - 2 : 0;
  BlockHit hit{from, false};
  switch (terms.count) {
    case 1: hit = probe_then_blocks<1>(text, from, stop, terms, classes); break;
    case 2: hit = probe_then_blocks<2>(text, from, stop, terms, classes); break;
    case 3: hit = probe_then_blocks<3>(text, from, stop, terms, classes); break;
    case 4: hit = probe_then_blocks<4>(text, from, stop, terms, classes); break;
    case 5: hit = probe_then_blocks<5>(text, from, stop, terms, classes); break;
    default: hit = probe_then_blocks<6>(text, from, stop, terms, classes); break;
  }
  return hit.found ? hit.at : find_probe_then_bytes(text, hit.at, limit, terms, classes);
}

std::size_t find_probe_starts_avx2(const unsigned char* text, std::size_t from,
                                   std::size_t limit, const ProbeTerms& terms) {
  const BlockHit hit = find_probe_blocks<Avx2, true>(text, from, limit, terms);
  return hit.found ? hit.at : find_probe_starts_bytes(text, hit.at, terms);
}

// The block that holds the terminator is the last one looked at; every block from `from`
// to it is read whole.
std::size_t find_probe_padded_avx2(const unsigned char* text, std::size_t from,
                                std::size_t limit, const ProbeTerms& terms) {
  static_assert(Avx2::kBytes <= kProbePadding, "a block reads no further than the padding");
  const BlockHit hit = find_probe_blocks<Avx2>(text, from, limit + Avx2::kBytes, terms);
  return hit.found ? hit.at : find_probe_bytes(text, hit.at, terms);
}

// Four slots of eight bytes in one register. A slot has the usual form when its blanks
// are the bytes from its start and every other byte is a digit, at least one, and no digit
// stands behind it; its value is then its eight bytes as decimal digits, the blanks as
// zeros: pairs, fours and all eight by multiply-adds. A header's slots nearly always all
// have it, which the masks tell at once; otherwise each slot is looked at.
unsigned parse_slots_avx2(const char* p, int32_t out[4]) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i digit = _mm256_sub_epi8(v, _mm256_set1_epi8('0'));
  const __m256i is_digit = _mm256_cmpeq_epi8(_mm256_min_epu8(digit, _mm256_set1_epi8(9)), digit);
  const auto blanks =
      static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' '))));
  const auto digits = static_cast<uint32_t>(_mm256_movemask_epi8(is_digit));
  const __m256i values = _mm256_and_si256(digit, is_digit);
  const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi16(0x010A));   // 10, 1
  const __m256i fours = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));   // 100, 1
  const __m256i eights = _mm256_add_epi64(_mm256_mul_epu32(fours, _mm256_set1_epi64x(10000)),
                                          _mm256_srli_epi64(fours, 32));
  const auto behind_last = static_cast<unsigned char>(p[32]);
  // All four: every byte a blank or a digit, the last byte of each a digit, no blank
  // behind a digit within a slot, and no digit behind a slot (the first byte of the next).
  constexpr uint32_t kFirst = 0x01010101u, kLast = 0x80808080u;
  if ((blanks | digits) == 0xFFFFFFFFu && (digits & kLast) == kLast &&
      ((digits << 1) & ~kFirst & blanks) == 0 && (digits & (kFirst & ~1u)) == 0 &&
      !(behind_last >= '0' && behind_last <= '9')) {
    out[0] = static_cast<int32_t>(static_cast<uint32_t>(_mm256_extract_epi64(eights, 0)) - 1u);
    out[1] = static_cast<int32_t>(static_cast<uint32_t>(_mm256_extract_epi64(eights, 1)) - 1u);
    out[2] = static_cast<int32_t>(static_cast<uint32_t>(_mm256_extract_epi64(eights, 2)) - 1u);
    out[3] = static_cast<int32_t>(static_cast<uint32_t>(_mm256_extract_epi64(eights, 3)) - 1u);
    return 0xF;
  }
  alignas(32) uint64_t value[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(value), eights);
  unsigned parsed = 0;
  for (int k = 0; k < 4; ++k) {
    const uint32_t b = blanks >> (8 * k) & 0xFF;
    const uint32_t g = digits >> (8 * k) & 0xFF;
    const auto behind = static_cast<unsigned char>(p[8 * k + 8]);
    if ((b | g) != 0xFF || g == 0 || (b & (b + 1)) != 0) continue;
    if (behind >= '0' && behind <= '9') continue;  // the digits run on
    out[k] = static_cast<int32_t>(static_cast<uint32_t>(value[k]) - 1u);
    parsed |= 1u << k;
  }
  return parsed;
}

std::size_t copy_short_line_avx2(char* dest, const char* text, std::size_t held, unsigned n) {
  return copy_short_line_blocks<Avx2>(dest, text, held, n);
}

std::size_t line_start_avx2(const char* text, std::size_t held, unsigned n) {
  return line_start_blocks<Avx2>(text, held, n);
}

}  // namespace veldor::x86
