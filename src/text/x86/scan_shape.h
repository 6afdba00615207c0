// The one shape of the block scans, written once for every vector width: a tight loop
// over blocks of V::kBytes positions that computes a mask of the positions meeting a
// condition and leaves at the first block that has one. V is a small type of static
// functions: R is a register of bytes (load, set1), M the result of comparing two (eq,
// at_most for unsigned bytes, and_, or_, all, none), mask turns an M into one bit a byte. Each instruction set's file
// instantiates the scans with its own.
//
// Internal linkage on purpose (see scan_conditions.h): this header is included only by
// the files built for one instruction set each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "text/loops.h"
#include "text/text.h"

namespace veldor {
namespace {

// The second bytes of pairs among the bytes of a block that begins with a character,
// given its lead bytes (bit k for byte k); a bit above the block's last byte tells whether
// the byte behind it is one. The first byte of every run of lead bytes begins a character
// (the byte before it ends one); within a run starts and second bytes alternate, and the
// byte after a run of odd length is a second byte. Adding a run's first bit carries
// through the run to the byte after it; the bits of the other parity are the second bytes.
inline uint64_t second_bytes(uint64_t lead) {
  constexpr uint64_t kEven = 0x5555555555555555u;
  const uint64_t run_start = lead & ~(lead << 1);
  const uint64_t even_runs = (lead + (run_start & kEven)) ^ lead;
  const uint64_t odd_runs = (lead + (run_start & ~kEven)) ^ lead;
  return (even_runs & ~kEven) | (odd_runs & kEven);
}

struct BlockHit {
  std::size_t at;  // the position found, or the first position no block looked at
  bool found;
};

// Blocks from `at` while at + V::kBytes <= stop; mask_at(p) gives the mask of block p.
template <class V, class MaskAt>
inline BlockHit first_in_blocks(std::size_t at, std::size_t stop, MaskAt mask_at) {
  // Two blocks a step, so that one branch serves both.
  for (; at + 2 * V::kBytes <= stop; at += 2 * V::kBytes) {
    const uint64_t m0 = mask_at(at);
    const uint64_t m1 = mask_at(at + V::kBytes);
    if ((m0 | m1) != 0) {
      if (m0 != 0) return {at + static_cast<std::size_t>(__builtin_ctzll(m0)), true};
      return {at + V::kBytes + static_cast<std::size_t>(__builtin_ctzll(m1)), true};
    }
  }
  for (; at + V::kBytes <= stop; at += V::kBytes) {
    const uint64_t m = mask_at(at);
    if (m != 0) return {at + static_cast<std::size_t>(__builtin_ctzll(m)), true};
  }
  return {at, false};
}

template <class V>
inline BlockHit find_pair_blocks(const unsigned char* text, std::size_t from, std::size_t stop,
                                 unsigned char first, unsigned char last, std::size_t span) {
  const typename V::R f = V::set1(first);
  const typename V::R l = V::set1(last);
  return first_in_blocks<V>(from, stop, [&](std::size_t at) {
    return V::mask(V::and_(V::eq(V::load(text + at), f), V::eq(V::load(text + at + span), l)));
  });
}

// The blocks end where a block and the two bytes behind it would pass text[limit].
template <class V>
inline BlockHit find_stripped_blocks(const unsigned char* text, std::size_t from,
                                     std::size_t limit, unsigned char first, unsigned char second,
                                     bool two) {
  const typename V::R f = V::set1(first);
  const typename V::R s = V::set1(second);
  const typename V::R zero = V::set1(0);
  const typename V::R blank = V::set1(' ');
  const typename V::R lead = V::set1(0x81);
  const typename V::R trail = V::set1(0x40);
  const typename V::M any = two ? V::none() : V::all();
  return first_in_blocks<V>(from, limit == 0 ? 0 : limit - 1, [&](std::size_t at) {
    const typename V::R v = V::load(text + at);
    const typename V::R n = V::load(text + at + 1);
    const typename V::R n2 = V::load(text + at + 2);
    const typename V::M next_ok =
        V::or_(V::or_(V::eq(n, s), V::at_most(n, blank)),
               V::or_(V::and_(V::eq(n, lead), V::eq(n2, trail)), any));
    return V::mask(V::or_(V::and_(V::eq(v, f), next_ok), V::eq(v, zero)));
  });
}

// The terms of one byte (NS of them, first[0 .. NS)) are one comparison each; those of two
// (NP, first and second[NS .. NS + NP)) two.
template <class V, int NS, int NP>
struct ProbeMask {
  typename V::R f[NS + NP > 0 ? NS + NP : 1], s[NP > 0 ? NP : 1];
  ProbeMask(const uint8_t* first, const uint8_t* second) {
    for (int k = 0; k < NS + NP; ++k) f[k] = V::set1(first[k]);
    for (int k = 0; k < NP; ++k) s[k] = V::set1(second[NS + k]);
  }
  // The terms that begin in the block at p, whose bytes are v; `hit` what else counts.
  typename V::M at(const unsigned char* p, typename V::R v, typename V::M hit) const {
    for (int k = 0; k < NS; ++k) hit = V::or_(hit, V::eq(v, f[k]));
    if constexpr (NP > 0) {
      const typename V::R n = V::load(p + 1);
      for (int k = 0; k < NP; ++k)
        hit = V::or_(hit, V::and_(V::eq(v, f[NS + k]), V::eq(n, s[k])));
    }
    return hit;
  }
};

template <class V, int NS, int NP>
BlockHit find_probe_blocks_of(const unsigned char* text, std::size_t from, std::size_t limit,
                              const uint8_t* first, const uint8_t* second) {
  const ProbeMask<V, NS, NP> terms(first, second);
  const typename V::R zero = V::set1(0);
  return first_in_blocks<V>(from, limit, [&](std::size_t at) {
    const typename V::R v = V::load(text + at);
    return V::mask(terms.at(text + at, v, V::eq(v, zero)));
  });
}

// The same, over 64 bytes a step, leaving out the places that are the second byte of a
// pair (the characters walked from `from`, a character start): a term of one byte stands
// there often, as the second byte of a kanji. The zero byte counts wherever it stands.
// Where no step finds one, `at` is the character start where the byte loop goes on.
template <class V, int NS, int NP>
BlockHit find_probe_starts_of(const unsigned char* text, std::size_t from, std::size_t limit,
                              const uint8_t* first, const uint8_t* second) {
  static_assert(64 % V::kBytes == 0);
  const ProbeMask<V, NS, NP> terms(first, second);
  const typename V::R zero = V::set1(0);
  const typename V::R x20 = V::set1(0x20);
  const typename V::R xA1 = V::set1(0xA1);
  const typename V::R last_lead = V::set1(62);
  uint64_t carry = 0;  // byte 0 of the step is the second byte of a pair
  std::size_t at = from;
  for (; at + 64 <= limit; at += 64) {
    uint64_t hits = 0, leads = 0;
    for (std::size_t k = 0; k < 64; k += V::kBytes) {
      const typename V::R v = V::load(text + at + k);
      hits |= V::mask(terms.at(text + at + k, v, V::eq(v, zero))) << k;
      // A lead byte is one whose (byte ^ 0x20) - 0xA1 is at most 62.
      leads |= V::mask(V::at_most(V::sub(V::xor_(v, x20), xA1), last_lead)) << k;
    }
    if (hits != 0) {
      // Past a carried byte, as from a character start (second_bytes above); the zero
      // byte is found also as the second byte of a pair.
      const uint64_t seconds =
          carry != 0 ? second_bytes(leads & ~uint64_t{1}) | 1 : second_bytes(leads);
      uint64_t zeros = 0;
      for (std::size_t k = 0; k < 64; k += V::kBytes)
        zeros |= V::mask(V::eq(V::load(text + at + k), zero)) << k;
      const uint64_t found = (hits & ~seconds) | zeros;
      if (found != 0) return {at + static_cast<std::size_t>(__builtin_ctzll(found)), true};
    }
    // The lead bytes that end the step pair off from the byte before them, which ends a
    // character; when all 64 are lead bytes, they pair off from byte 0 as it did.
    if (~leads != 0) carry = static_cast<unsigned>(__builtin_clzll(~leads)) & 1;
  }
  // A pair begun on the last byte takes the next one, unless that is the zero byte.
  return {at + (carry != 0 && text[at] != 0 ? 1 : 0), false};
}

template <class V>
using ProbeBlocks = BlockHit (*)(const unsigned char*, std::size_t, std::size_t, const uint8_t*,
                                 const uint8_t*);

template <class V, bool kStarts, int NS, int NP>
constexpr ProbeBlocks<V> probe_loop() {
  if constexpr (kStarts) {
    return &find_probe_starts_of<V, NS, NP>;
  } else {
    return &find_probe_blocks_of<V, NS, NP>;
  }
}

// A loop for every split of up to kProbeTerms terms, by [NS][NP].
template <class V, bool kStarts, std::size_t... I>
constexpr auto probe_blocks_table(std::index_sequence<I...>) {
  constexpr int kSide = kProbeTerms + 1;
  std::array<std::array<ProbeBlocks<V>, kSide>, kSide> table{};
  ((I / kSide + I % kSide <= kProbeTerms
        ? (void)(table[I / kSide][I % kSide] =
                     probe_loop<V, kStarts, static_cast<int>(I / kSide),
                                static_cast<int>(I % kSide)>())
        : (void)0),
   ...);
  return table;
}

template <class V, bool kStarts = false>
inline BlockHit find_probe_blocks(const unsigned char* text, std::size_t from, std::size_t limit,
                                  const ProbeTerms& terms) {
  static constexpr auto kTable = probe_blocks_table<V, kStarts>(
      std::make_index_sequence<(kProbeTerms + 1) * (kProbeTerms + 1)>());
  return kTable[static_cast<std::size_t>(terms.singles)]
               [static_cast<std::size_t>(terms.count - terms.singles)](text, from, limit,
                                                                       terms.first, terms.second);
}

// copy_short_line (loops.h) over blocks of V::kBytes: the line ends (LF) and CRs of the
// first kShortLineBlock bytes as bit masks, line n's start behind its n-th LF, its end at
// the first CR behind that; the line is copied with one block's loads and stores.
template <class V>
inline std::size_t copy_short_line_blocks(char* dest, const char* text, std::size_t held,
                                          unsigned n) {
  static_assert(kShortLineBlock == 64 && kShortLineBlock % V::kBytes == 0);
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  const typename V::R lf = V::set1('\n');
  const typename V::R cr = V::set1('\r');
  uint64_t lfs = 0, crs = 0;
  for (std::size_t b = 0; b < kShortLineBlock; b += V::kBytes) {
    const typename V::R v = V::load(t + b);
    lfs |= V::mask(V::eq(v, lf)) << b;
    crs |= V::mask(V::eq(v, cr)) << b;
  }
  // Only the bytes the text holds count.
  const uint64_t held_bits = held >= 64 ? ~uint64_t{0} : (uint64_t{1} << held) - 1;
  lfs &= held_bits;
  crs &= held_bits;
  std::size_t start = 0;
  for (unsigned k = 0; k < n; ++k) {
    if (lfs == 0) return kNoShortLine;
    if (k + 1 == n) start = static_cast<std::size_t>(__builtin_ctzll(lfs)) + 1;
    lfs &= lfs - 1;
  }
  if (start >= 64) return kNoShortLine;
  const uint64_t behind = crs & (~uint64_t{0} << start);
  if (behind == 0) return kNoShortLine;  // the line may go on past the block
  const std::size_t length = static_cast<std::size_t>(__builtin_ctzll(behind)) - start;
  for (std::size_t b = 0; b < kShortLineBlock; b += V::kBytes)
    V::store(reinterpret_cast<unsigned char*>(dest) + b, V::load(t + start + b));
  dest[length] = 0;
  return length;
}

// line_start (loops.h) over 64-byte blocks: each block's line ends (LF) as a bit mask,
// counted until the block that holds the n-th; its place there found bit by bit.
template <class V>
inline std::size_t line_start_blocks(const char* text, std::size_t held, unsigned n) {
  static_assert(kLineStartReach == 64 && kRecordLineScan % 64 == 0 && 64 % V::kBytes == 0);
  if (n == 0) return 0;
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  const typename V::R lf = V::set1('\n');
  const std::size_t scan = held < kRecordLineScan ? held : kRecordLineScan;
  unsigned left = n;
  for (std::size_t b = 0; b < scan; b += 64) {
    uint64_t lfs = 0;
    for (std::size_t k = 0; k < 64; k += V::kBytes) lfs |= V::mask(V::eq(V::load(t + b + k), lf)) << k;
    if (scan - b < 64) lfs &= (uint64_t{1} << (scan - b)) - 1;  // only the bytes scanned count
    const auto count = static_cast<unsigned>(__builtin_popcountll(lfs));
    if (count >= left) {
      for (unsigned k = 1; k < left; ++k) lfs &= lfs - 1;
      return b + static_cast<std::size_t>(__builtin_ctzll(lfs)) + 1;
    }
    left -= count;
  }
  return kRecordLineScan;
}

}  // namespace
}  // namespace veldor
