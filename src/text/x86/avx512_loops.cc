// The 64-byte loops: the scans in mask registers, and the block loop of the fold engine.
// AVX-512 F, BW, VBMI and VBMI2 with BMI1/2 and POPCNT; built with those flags and called
// only where the processor has them all.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "text/fold_step.h"
#include "text/fold_vector.h"
#include "text/scan_conditions.h"
#include "text/x86/scan_shape.h"
#include "text/x86/x86_loops.h"

namespace veldor::x86 {
namespace {

// Compares give masks, one bit a byte, straight away.
struct Avx512 {
  using R = __m512i;
  using M = __mmask64;
  static constexpr std::size_t kBytes = 64;
  static R load(const unsigned char* p) { return _mm512_loadu_si512(p); }
  static void store(unsigned char* p, R v) { _mm512_storeu_si512(p, v); }
  static R set1(unsigned char c) { return _mm512_set1_epi8(static_cast<char>(c)); }
  static M eq(R a, R b) { return _mm512_cmpeq_epi8_mask(a, b); }
  static M at_most(R a, R b) { return _mm512_cmple_epu8_mask(a, b); }
  static M and_(M a, M b) { return a & b; }
  static M or_(M a, M b) { return a | b; }
  static M all() { return ~M{0}; }
  static M none() { return 0; }
  static uint64_t mask(M m) { return m; }
};

// A 256-entry byte table in four registers, looked up by every byte of index.
#define VELDOR_LOOKUP256(t0, t1, t2, t3, index)                                  \
  _mm512_mask_blend_epi8(_mm512_movepi8_mask(index),                            \
                         _mm512_permutex2var_epi8((t0), (index), (t1)),         \
                         _mm512_permutex2var_epi8((t2), (index), (t3)))

}  // namespace

FoldPositions fold_blocks_avx512(const FoldVectorTables& t, const FoldLookups& lookups,
                              const unsigned char* s, unsigned char* d) {
  const __m512i single0 = _mm512_load_si512(t.single_out);
  const __m512i single1 = _mm512_load_si512(t.single_out + 64);
  const __m512i single2 = _mm512_load_si512(t.single_out + 128);
  const __m512i single3 = _mm512_load_si512(t.single_out + 192);
  const __m512i first0 = _mm512_load_si512(t.first);
  const __m512i first1 = _mm512_load_si512(t.first + 64);
  const __m512i first2 = _mm512_load_si512(t.first + 128);
  const __m512i first3 = _mm512_load_si512(t.first + 192);
  const __m512i second0 = _mm512_load_si512(t.second);
  const __m512i second1 = _mm512_load_si512(t.second + 64);
  const __m512i second2 = _mm512_load_si512(t.second + 128);
  const __m512i second3 = _mm512_load_si512(t.second + 192);
  const __m512i window_base = _mm512_load_si512(t.window_base);
  const __m512i window_length = _mm512_load_si512(t.window_length);
  const __m512i window_offset = _mm512_load_si512(t.window_offset);
  const __m512i exception0 = _mm512_load_si512(t.exception[0]);
  const __m512i exception1 = _mm512_load_si512(t.exception[1]);
  const __m512i slow_single_low = _mm512_set1_epi8(static_cast<char>(t.single_slow_low));
  const __m512i slow_single_span = _mm512_set1_epi8(static_cast<char>(t.single_slow_span));
  const __m512i x20 = _mm512_set1_epi8(0x20);
  const __m512i xA1 = _mm512_set1_epi8(static_cast<char>(0xA1));
  // fold_lead_index, 64 bytes at once: x ^ 0x20 - 0xA1 below 63 for a lead byte.
  const __m512i lead_count = _mm512_set1_epi8(static_cast<char>(kFoldLeadBytes));
  constexpr uint64_t kAll = ~uint64_t{0};
  // Byte 63 of the first operand, then bytes 0-62 of the second: one byte up.
  alignas(64) static constexpr uint8_t kUpOne[64] = {
      63,      64 + 0,  64 + 1,  64 + 2,  64 + 3,  64 + 4,  64 + 5,  64 + 6,
      64 + 7,  64 + 8,  64 + 9,  64 + 10, 64 + 11, 64 + 12, 64 + 13, 64 + 14,
      64 + 15, 64 + 16, 64 + 17, 64 + 18, 64 + 19, 64 + 20, 64 + 21, 64 + 22,
      64 + 23, 64 + 24, 64 + 25, 64 + 26, 64 + 27, 64 + 28, 64 + 29, 64 + 30,
      64 + 31, 64 + 32, 64 + 33, 64 + 34, 64 + 35, 64 + 36, 64 + 37, 64 + 38,
      64 + 39, 64 + 40, 64 + 41, 64 + 42, 64 + 43, 64 + 44, 64 + 45, 64 + 46,
      64 + 47, 64 + 48, 64 + 49, 64 + 50, 64 + 51, 64 + 52, 64 + 53, 64 + 54,
      64 + 55, 64 + 56, 64 + 57, 64 + 58, 64 + 59, 64 + 60, 64 + 61, 64 + 62};
  const __m512i shift_up = _mm512_load_si512(kUpOne);

  // The end is found a window at a time, so that the blocks read what the length scan
  // has just brought into the cache, and never a byte past the terminator.
  constexpr std::size_t kWindow = 4096;
  const unsigned char* limit = s;
  bool at_end = false;
  // Blocks follow each other by 64 bytes whatever they hold, so that the next loads
  // never wait for this block's masks. A character split between two blocks is carried:
  // both its output bytes are found in the first (the byte after the block is read),
  // and the second is stored with the next block.
  uint64_t carry = 0;                        // byte 0 is a second byte
  __m512i carried = _mm512_setzero_si512();  // byte 63: its second output byte
  for (;;) {
    if (limit - s < 64) {
      if (at_end) break;
      const std::size_t n = strnlen(reinterpret_cast<const char*>(s), kWindow);
      limit = s + n;
      at_end = n < kWindow;
      if (n < 64) break;
    }
    while (limit - s >= 64) {
      const __m512i v = _mm512_loadu_si512(s);
      const __m512i next = _mm512_loadu_si512(s + 1);  // s[64] is at most the terminator
      const __m512i index = _mm512_sub_epi8(_mm512_xor_si512(v, x20), xA1);
      const uint64_t lead_bytes = _mm512_cmplt_epu8_mask(index, lead_count);
      // Past a carried byte, the first byte of every run of lead bytes begins a
      // character (the byte before it ends one). Within a run starts and second bytes
      // alternate, and the byte after a run of odd length is a second byte. Adding the
      // run's first bit carries through the run to the byte after it; the bits of the
      // other parity are the second bytes. Both cases of the carried byte are worked
      // out, so that the carry from the block before is needed only to pick one.
      const uint64_t carried_case = second_bytes(lead_bytes & ~uint64_t{1}) | 1;
      const uint64_t plain_case = second_bytes(lead_bytes);
      const uint64_t pick = uint64_t{0} - carry;  // all ones when carried
      const uint64_t second = (carried_case & pick) | (plain_case & ~pick);
      const uint64_t lead = lead_bytes & ~carry;
      const uint64_t lead_start = lead & ~second;
      const uint64_t single = ~(lead | second);
      // Near the end a character begun on the last byte is left to what follows. Taken
      // as a branch (the empty statement keeps it one), so that elsewhere the next block
      // is at s + 64 without waiting for this block's masks.
      const bool split = (lead_start >> 63) != 0;
      uint64_t take = kAll;
      unsigned end = 64;
      if (limit - s < 128) [[unlikely]] {
        asm volatile("");
        if (split) {
          take = kAll >> 1;
          end = 63;
        }
      }
      uint64_t slow = 0;

      // One-byte characters, by the byte.
      __m512i out = _mm512_mask_mov_epi8(v, single,
                                         VELDOR_LOOKUP256(single0, single1, single2, single3, v));
      if (t.any_slow_single) {
        const uint64_t near = _mm512_mask_cmple_epu8_mask(
            single, _mm512_sub_epi8(v, slow_single_low), slow_single_span);
        if (near != 0) {
          const __m512i flag = VELDOR_LOOKUP256(
              _mm512_load_si512(t.single_slow), _mm512_load_si512(t.single_slow + 64),
              _mm512_load_si512(t.single_slow + 128), _mm512_load_si512(t.single_slow + 192), v);
          slow |= _mm512_mask_test_epi8_mask(near, flag, flag);
        }
      }

      // Two-byte characters, at their lead byte: the cell of the second byte in the lead
      // byte's window, else the pair as it stands.
      const __m512i rel =
          _mm512_sub_epi8(next, _mm512_maskz_permutexvar_epi8(kAll, index, window_base));
      const uint64_t in = _mm512_mask_cmplt_epu8_mask(
          lead_start, rel, _mm512_maskz_permutexvar_epi8(kAll, index, window_length));
      const __m512i cell =
          _mm512_add_epi8(rel, _mm512_maskz_permutexvar_epi8(kAll, index, window_offset));
      const __m512i b0 = VELDOR_LOOKUP256(first0, first1, first2, first3, cell);
      const __m512i b1 = VELDOR_LOOKUP256(second0, second1, second2, second3, cell);
      out = _mm512_mask_mov_epi8(out, in, b0);
      const __m512i pair_second = _mm512_mask_mov_epi8(next, in, b1);
      slow |= _mm512_mask_testn_epi8_mask(in, b0, b0) & _mm512_test_epi8_mask(b1, b1);
      // Second output bytes move up to the second bytes; byte 0 takes the one carried.
      out = _mm512_mask_mov_epi8(
          out, second, _mm512_permutex2var_epi8(carried, shift_up, pair_second));
      carried = pair_second;
      // The few other second bytes that do more than copy the pair.
      slow |= _mm512_mask_cmpeq_epi8_mask(lead_start, next,
                                          _mm512_maskz_permutexvar_epi8(kAll, index, exception0)) |
              _mm512_mask_cmpeq_epi8_mask(lead_start, next,
                                          _mm512_maskz_permutexvar_epi8(kAll, index, exception1));
      if (t.any_slow_lead) {
        const __m512i whole =
            _mm512_maskz_permutexvar_epi8(lead_start, index, _mm512_load_si512(t.slow_lead));
        slow |= _mm512_test_epi8_mask(whole, whole);
      }
      slow &= take;

      uint64_t keep = _mm512_test_epi8_mask(out, out) & take;  // a zero byte is dropped
      // The kept bytes up to each slow character are stored, the character goes
      // through the scalar step, and the block goes on after it where the step ends on
      // one of its character starts (else the blocks begin again there). Stores end at
      // or before the bytes done, so dest may be src.
      if (slow != 0) [[unlikely]] {
        const uint64_t starts = (lead_start | single) & take;
        bool again = false;
        do {
          const auto at = static_cast<unsigned>(__builtin_ctzll(slow));
          const uint64_t part = _bzhi_u64(keep, at);
          const auto part_kept = static_cast<unsigned>(__builtin_popcountll(part));
          _mm512_mask_storeu_epi8(d, _bzhi_u64(kAll, part_kept),
                                  _mm512_maskz_compress_epi8(part, out));
          const FoldPositions after = fold_step(lookups, s + at, d + part_kept);
          d = after.d;
          const auto done = static_cast<unsigned>(after.s - s);
          if (done >= end || (starts >> done & 1) == 0) {
            s = after.s;
            again = true;
            break;
          }
          keep &= ~_bzhi_u64(kAll, done);
          slow &= ~_bzhi_u64(kAll, done);
        } while (slow != 0);
        if (again) {
          carry = 0;
          continue;
        }
      }
      // The block is in registers, and only the kept bytes are stored: they end at or
      // before s + end, so dest may be src.
      const auto kept = static_cast<unsigned>(__builtin_popcountll(keep));
      _mm512_mask_storeu_epi8(d, _bzhi_u64(kAll, kept), _mm512_maskz_compress_epi8(keep, out));
      d += kept;
      s += end;
      carry = split && end == 64 ? 1 : 0;
    }
  }
  return {s, d};
}

#undef VELDOR_LOOKUP256

std::size_t find_pair_avx512(const unsigned char* text, std::size_t from, std::size_t stop,
                             unsigned char first, unsigned char last, std::size_t span) {
  const BlockHit hit = find_pair_blocks<Avx512>(text, from, stop, first, last, span);
  return hit.found ? hit.at : find_pair_bytes(text, hit.at, stop, first, last, span);
}

std::size_t find_stripped_avx512(const unsigned char* text, std::size_t from, std::size_t limit,
                                 unsigned char first, unsigned char second, bool two) {
  const BlockHit hit = find_stripped_blocks<Avx512>(text, from, limit, first, second, two);
  return hit.found ? hit.at : find_stripped_bytes(text, hit.at, first, second, two);
}

std::size_t find_probe_avx512(const unsigned char* text, std::size_t from, std::size_t limit,
                              const ProbeTerms& terms) {
  const BlockHit hit = find_probe_blocks<Avx512>(text, from, limit, terms);
  return hit.found ? hit.at : find_probe_bytes(text, hit.at, terms);
}

// The block that holds the terminator is the last one looked at; every block from `from`
// to it is read whole.
std::size_t find_probe_padded_avx512(const unsigned char* text, std::size_t from,
                                std::size_t limit, const ProbeTerms& terms) {
  static_assert(Avx512::kBytes <= kProbePadding, "a block reads no further than the padding");
  const BlockHit hit = find_probe_blocks<Avx512>(text, from, limit + Avx512::kBytes, terms);
  return hit.found ? hit.at : find_probe_bytes(text, hit.at, terms);
}

std::size_t copy_short_line_avx512(char* dest, const char* text, std::size_t held, unsigned n) {
  return copy_short_line_blocks<Avx512>(dest, text, held, n);
}

std::size_t line_start_avx512(const char* text, std::size_t held, unsigned n) {
  return line_start_blocks<Avx512>(text, held, n);
}

}  // namespace veldor::x86
