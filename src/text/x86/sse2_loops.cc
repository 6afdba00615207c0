// The 16-byte loops: SSE2, which every x86-64 processor has.
#include <emmintrin.h>

#include <cstdint>

#include "text/scan_conditions.h"
#include "text/x86/scan_shape.h"
#include "text/x86/x86_loops.h"

namespace veldor::x86 {
namespace {

struct Sse2 {
  using R = __m128i;
  using M = __m128i;
  static constexpr std::size_t kBytes = 16;
  static R load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const R*>(p)); }
  static void store(unsigned char* p, R v) { _mm_storeu_si128(reinterpret_cast<R*>(p), v); }
  static R set1(unsigned char c) { return _mm_set1_epi8(static_cast<char>(c)); }
  static R eq(R a, R b) { return _mm_cmpeq_epi8(a, b); }
  static R and_(R a, R b) { return _mm_and_si128(a, b); }
  static R or_(R a, R b) { return _mm_or_si128(a, b); }
  static R xor_(R a, R b) { return _mm_xor_si128(a, b); }
  static R sub(R a, R b) { return _mm_sub_epi8(a, b); }
  static R all() { return _mm_set1_epi8(-1); }
  static M at_most(R a, R b) { return _mm_cmpeq_epi8(_mm_min_epu8(a, b), a); }
  static R none() { return _mm_setzero_si128(); }
  static uint64_t mask(R a) { return static_cast<uint32_t>(_mm_movemask_epi8(a)); }
};

// Set bits of a 16-bit mask, without the library call a plain x86-64 build makes for it.
int bit_count16(unsigned m) {
  m = m - (m >> 1 & 0x5555);
  m = (m & 0x3333) + (m >> 2 & 0x3333);
  m = (m + (m >> 4)) & 0x0F0F;
  return static_cast<int>((m + (m >> 8)) & 0x1F);
}

// 16 bytes from kBelow + 16 - i: 0xFF in the first i bytes, 0 in the others.
alignas(16) constexpr unsigned char kBelow[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// v without its byte i (0-15), the bytes above it moved down by one.
__m128i remove_byte(__m128i v, int i) {
  const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kBelow + 16 - i));
  return _mm_or_si128(_mm_and_si128(below, v), _mm_andnot_si128(below, _mm_srli_si128(v, 1)));
}

}  // namespace

std::size_t find_pair_sse2(const unsigned char* text, std::size_t from, std::size_t stop,
                           unsigned char first, unsigned char last, std::size_t span) {
  const BlockHit hit = find_pair_blocks<Sse2>(text, from, stop, first, last, span);
  return hit.found ? hit.at : find_pair_bytes(text, hit.at, stop, first, last, span);
}

std::size_t find_stripped_sse2(const unsigned char* text, std::size_t from, std::size_t limit,
                               unsigned char first, unsigned char second, bool two) {
  const BlockHit hit = find_stripped_blocks<Sse2>(text, from, limit, first, second, two);
  return hit.found ? hit.at : find_stripped_bytes(text, hit.at, first, second, two);
}

std::size_t find_probe_sse2(const unsigned char* text, std::size_t from, std::size_t limit,
                            const ProbeTerms& terms) {
  const BlockHit hit = find_probe_blocks<Sse2>(text, from, limit, terms);
  return hit.found ? hit.at : find_probe_bytes(text, hit.at, terms);
}

std::size_t find_probe_starts_sse2(const unsigned char* text, std::size_t from,
                                   std::size_t limit, const ProbeTerms& terms) {
  const BlockHit hit = find_probe_blocks<Sse2, true>(text, from, limit, terms);
  return hit.found ? hit.at : find_probe_starts_bytes(text, hit.at, terms);
}

// The block that holds the terminator is the last one looked at; every block from `from`
// to it is read whole.
std::size_t find_probe_padded_sse2(const unsigned char* text, std::size_t from,
                                std::size_t limit, const ProbeTerms& terms) {
  static_assert(Sse2::kBytes <= kProbePadding, "a block reads no further than the padding");
  const BlockHit hit = find_probe_blocks<Sse2>(text, from, limit + Sse2::kBytes, terms);
  return hit.found ? hit.at : find_probe_bytes(text, hit.at, terms);
}

// strip_blanks a block at a time. Which bytes begin characters follows from the block's
// lead bytes and from whether its first byte is the second byte of a pair begun in the
// block before (carried from block to block: when d is s, the bytes behind a block are
// output already and cannot be looked at again); a blank, CR, LF, or 0x81 before 0x40
// that begins a character is dropped (with that 0x40). Each block is compacted in a
// register and stored whole; stores never pass the bytes already read, so d may be s.
StripPositions strip_blocks_sse2(const unsigned char* s, unsigned char* d,
                                 const unsigned char* end) {
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i x81 = _mm_set1_epi8(static_cast<char>(0x81));
  const __m128i x40 = _mm_set1_epi8(0x40);
  const __m128i x20 = _mm_set1_epi8(0x20);
  const __m128i xA1 = _mm_set1_epi8(static_cast<char>(0xA1));
  const __m128i last_lead = _mm_set1_epi8(62);
  // A pair that begins on the last byte of a block takes the first byte of the next
  // (which always lies before `end`: a block is taken only with a byte behind it).
  unsigned carried = 0;       // byte 0 is a second byte
  unsigned carried_drop = 0;  // and dropped with its full-width space
  while (end - s > 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 1));
    // A lead byte is one whose (byte ^ 0x20) - 0xA1 is at most 62.
    const __m128i index = _mm_sub_epi8(_mm_xor_si128(v, x20), xA1);
    const unsigned leads = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(index, last_lead), index)));
    // What may be dropped, wherever it stands.
    const unsigned blank_bytes = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, cr)),
                     _mm_cmpeq_epi8(v, lf))));
    const unsigned pair_bytes = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(v, x81), _mm_cmpeq_epi8(after, x40))));
    if ((blank_bytes | pair_bytes | carried_drop) == 0) {
      // Nothing is dropped. The pair the block's last lead bytes begin takes the next
      // block's first byte when they are odd in number behind a byte that is no lead
      // byte (which ends a character); when the block holds lead bytes only, its first
      // byte decides as it did for this block.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
      s += 16;
      d += 16;
      const auto run = static_cast<unsigned>(__builtin_clz(~(leads << 16)));
      carried = run == 16 ? carried : run & 1;
      continue;
    }
    // Past a carried byte (no lead byte of its own then), as from a character start.
    const auto second = static_cast<unsigned>(second_bytes(leads & ~carried)) | carried;
    const unsigned starts = ~second & 0xFFFF;
    const unsigned pair_firsts = pair_bytes & starts;
    const unsigned dropped =
        (blank_bytes & starts) | pair_firsts | ((pair_firsts << 1 | carried_drop) & 0xFFFF);
    carried = second >> 16;
    carried_drop = pair_firsts >> 15;
    if (dropped == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
      s += 16;
      d += 16;
      continue;
    }
    // Each dropped byte, the highest first, is removed by moving the bytes above it down
    // by one; the 16 bytes are then stored and d advances by the number kept.
    __m128i packed = v;
    for (unsigned rest = dropped; rest != 0;) {
      const int i = 31 - __builtin_clz(rest);
      rest ^= 1u << i;
      packed = remove_byte(packed, i);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), packed);
    d += 16 - bit_count16(dropped);
    s += 16;
  }
  // The second byte of a pair begun on the last block's last byte: kept with its pair,
  // or dropped with a full-width space. The bytes from there on begin with a character.
  if (carried != 0) {
    if (carried_drop == 0) *d++ = *s;
    ++s;
  }
  return {s, d};
}

std::size_t copy_short_line_sse2(char* dest, const char* text, std::size_t held, unsigned n) {
  return copy_short_line_blocks<Sse2>(dest, text, held, n);
}

std::size_t line_start_sse2(const char* text, std::size_t held, unsigned n) {
  return line_start_blocks<Sse2>(text, held, n);
}

}  // namespace veldor::x86
