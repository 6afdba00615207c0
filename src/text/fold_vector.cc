// The block tables, derived from the engine's entries, and the block loop over them.
#include "text/fold_vector.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace veldor {

namespace {

// The lead byte's index 0-62, or 63 or more for any other byte (as the engine's).
inline unsigned lead_index(unsigned c) { return static_cast<unsigned char>((c ^ 0x20) - 0xA1); }
inline bool is_lead(unsigned c) { return lead_index(c) < 63; }

// A two-byte character that is copied as it stands.
constexpr uint32_t plain_pair(unsigned c, unsigned c2) { return c | c2 << 8 | 2u << 16; }

struct PairCell {
  uint8_t first;
  uint8_t second;
};

// A window cell: output bytes as stored in the tables, zero bytes meaning none, and
// {0, 1} for a character the tables cannot answer (also when an output byte is zero,
// which the tables could not tell from none).
PairCell pair_cell(uint32_t entry, unsigned c2) {
  constexpr PairCell kSlow{0, 1};
  if ((entry & kFoldSlowBits) != 0 || c2 == 0) return kSlow;
  const unsigned length = entry >> 16 & 0xFF;
  const auto b0 = static_cast<uint8_t>(entry);
  const auto b1 = static_cast<uint8_t>(entry >> 8);
  switch (length) {
    case 0: return {0, 0};
    case 1: return b0 == 0 ? kSlow : PairCell{b0, 0};
    case 2: return b0 == 0 || b1 == 0 ? kSlow : PairCell{b0, b1};
    default: return kSlow;
  }
}

}  // namespace

void build_fold_vector_tables(const FoldLookups& entries, FoldVectorTables& t) {
  t = FoldVectorTables{};
  for (unsigned c = 0; c < 256; ++c) {
    const uint32_t e = entries.singles[c];
    const unsigned length = e >> 16 & 0xFF;
    const auto b0 = static_cast<uint8_t>(e);
    const bool slow = (e & kFoldSlowBits) != 0 || c == 0 || is_lead(c) || length > 1 ||
                      (length == 1 && b0 == 0);
    t.single_out[c] = slow || length == 0 ? 0 : b0;
    t.single_slow[c] = slow ? 0xFF : 0;
  }
  // The range of the slow ones among the bytes a block reads as one-byte characters.
  unsigned low = 256, high = 0;
  for (unsigned c = 1; c < 256; ++c) {
    if (is_lead(c) || t.single_slow[c] == 0) continue;
    if (c < low) low = c;
    high = c;
  }
  t.any_slow_single = low <= high;
  t.single_slow_low = static_cast<uint8_t>(t.any_slow_single ? low : 0);
  t.single_slow_span = static_cast<uint8_t>(t.any_slow_single ? high - low : 0);
  // Second bytes (1-255) at which each lead byte does anything but copy the pair.
  std::vector<unsigned> irregular[64];
  for (unsigned c = 0; c < 256; ++c) {
    if (!is_lead(c)) continue;
    for (unsigned c2 = 1; c2 < 256; ++c2)
      if (entries.pairs[c << 8 | c2] != plain_pair(c, c2)) irregular[lead_index(c)].push_back(c2);
  }
  // Lead bytes with more such bytes than exception slots get a window, the shortest
  // that leaves no more than the slots outside, the most changed lead bytes first,
  // while the cell space lasts.
  unsigned order[63];
  for (unsigned i = 0; i < 63; ++i) order[i] = i;
  std::stable_sort(order, order + 63, [&](unsigned a, unsigned b) {
    return irregular[a].size() > irregular[b].size();
  });
  constexpr std::size_t kSlots = kFoldExceptionSlots;
  unsigned used = 0;
  for (const unsigned i : order) {
    std::vector<unsigned>& bytes = irregular[i];  // ascending
    const std::size_t n = bytes.size();
    if (n <= kSlots) break;
    // A window from bytes[first] over the next n - kSlots of them, cyclically.
    unsigned best_base = 0, best_length = 257;
    for (std::size_t first = 0; first < n; ++first) {
      const unsigned last = bytes[(first + n - kSlots - 1) % n];
      const unsigned length = ((last - bytes[first]) & 0xFF) + 1;
      if (length < best_length) best_length = length, best_base = bytes[first];
    }
    if (used + best_length > 256) {
      t.slow_lead[i] = 0xFF;
      t.any_slow_lead = true;
      bytes.clear();
      continue;
    }
    const unsigned c = (i + 0xA1) ^ 0x20;
    t.window_base[i] = static_cast<uint8_t>(best_base);
    t.window_length[i] = static_cast<uint8_t>(best_length);  // at most 255
    t.window_offset[i] = static_cast<uint8_t>(used);
    for (unsigned k = 0; k < best_length; ++k) {
      const unsigned c2 = (best_base + k) & 0xFF;
      const PairCell cell = pair_cell(entries.pairs[c << 8 | c2], c2);
      t.first[used + k] = cell.first;
      t.second[used + k] = cell.second;
    }
    used += best_length;
    std::vector<unsigned> outside;
    for (unsigned c2 : bytes)
      if (((c2 - best_base) & 0xFF) >= best_length) outside.push_back(c2);
    bytes = outside;
  }
  for (unsigned i = 0; i < 63; ++i)
    for (std::size_t n = 0; n < irregular[i].size(); ++n)
      t.exception[n][i] = static_cast<uint8_t>(irregular[i][n]);
}

#if defined(__x86_64__)

bool fold_vector_supported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
         __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("popcnt");
}

// The second bytes of pairs in a block that begins with a character, given its lead
// bytes (see the block loop).
inline uint64_t second_bytes(uint64_t lead) {
  constexpr uint64_t kEven = 0x5555555555555555u;
  const uint64_t run_start = lead & ~(lead << 1);
  const uint64_t even_runs = (lead + (run_start & kEven)) ^ lead;
  const uint64_t odd_runs = (lead + (run_start & ~kEven)) ^ lead;
  return (even_runs & ~kEven) | (odd_runs & kEven);
}

// A 256-entry byte table in four registers, looked up by every byte of index.
#define VELDOR_LOOKUP256(t0, t1, t2, t3, index)                                  \
  _mm512_mask_blend_epi8(_mm512_movepi8_mask(index),                            \
                         _mm512_permutex2var_epi8((t0), (index), (t1)),         \
                         _mm512_permutex2var_epi8((t2), (index), (t3)))

#define VELDOR_FOLD_TARGET \
  __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))

VELDOR_FOLD_TARGET
FoldPositions fold_vector_run(const FoldVectorTables& t, const FoldLookups& lookups,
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
  const __m512i lead_count = _mm512_set1_epi8(63);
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

#else

bool fold_vector_supported() { return false; }

FoldPositions fold_vector_run(const FoldVectorTables&, const FoldLookups&,
                              const unsigned char* s, unsigned char* d) {
  return {s, d};
}

#endif

}  // namespace veldor
