// Matching a term against the text that strip_blanks would leave, read in place.
#include "text/stripped_match.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/text.h"

namespace veldor {
namespace {

// Whether strip_blanks drops byte i of t (t[len] is the terminator). The rule is local:
// a blank, or 0x81 before 0x40, or 0x40 after 0x81 (a 0x81 is never the second byte of
// a dropped pair, so the pairs never overlap).
inline bool dropped(const unsigned char* t, std::size_t i) {
  const unsigned char c = t[i];
  if (c == ' ' || c == '\r' || c == '\n') return true;
  if (c == 0x81) return t[i + 1] == 0x40;
  return c == 0x40 && i > 0 && t[i - 1] == 0x81;
}

// Whether the term starts at byte i of t, which is kept and equals term[0]: the kept
// bytes from i on, in order, spell the term.
inline bool term_at(const unsigned char* t, std::size_t len, std::size_t i,
                    const unsigned char* term, std::size_t term_length) {
  std::size_t j = i + 1;
  for (std::size_t k = 1; k < term_length; ++k, ++j) {
    while (j < len && dropped(t, j)) ++j;
    if (j >= len || t[j] != term[k]) return false;
  }
  return true;
}

inline bool candidate(const unsigned char* t, std::size_t len, std::size_t i,
                      const unsigned char* term, std::size_t term_length) {
  return !dropped(t, i) && term_at(t, len, i, term, term_length);
}

// Whether the term occurs in the text stripping would leave of t, which ends at its
// first zero byte, at t[held] at the latest.
bool contains_stripped(const unsigned char* t, std::size_t held, const unsigned char* term,
                       std::size_t term_length) {
  std::size_t i = 0;
  // Bytes compared past the terminator never match (the term holds no zero byte, and a
  // zero byte is never dropped), so the walks may be bounded by held.
  std::size_t len = held;
#if defined(__SSE2__)
  // 16 positions at a time: a position is tried when it holds the term's first byte and
  // the next byte is its second, or a byte stripping may drop (a blank or 0x81, which
  // begins a full-width space), so that a term with blanks inside is still found.
  const __m128i first = _mm_set1_epi8(static_cast<char>(term[0]));
  const __m128i second = _mm_set1_epi8(static_cast<char>(term_length > 1 ? term[1] : 0));
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i lead = _mm_set1_epi8(static_cast<char>(0x81));
  const __m128i zero = _mm_setzero_si128();
  bool ended = false;
  // Bit k set when position at + k may begin the term. REQUIRES: bytes at to at + 16
  // may be read.
  auto hits = [&](std::size_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at));
    __m128i hit = _mm_cmpeq_epi8(v, first);
    if (term_length > 1) {
      const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at + 1));
      const __m128i next_ok = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(n, second), _mm_cmpeq_epi8(n, space)),
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(n, cr), _mm_cmpeq_epi8(n, lf)),
                       _mm_cmpeq_epi8(n, lead)));
      hit = _mm_and_si128(hit, next_ok);
    }
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
  };
  // 32 positions at a time while no zero byte is among them, with one test for the pair.
  for (; i + 32 <= held; i += 32) {  // bytes i to i + 32 may be read
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + 16));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v0, v1), zero)) != 0) break;
    const uint32_t m = hits(i) | static_cast<uint32_t>(hits(i + 16)) << 16;
    for (uint32_t rest = m; rest != 0; rest &= rest - 1) {
      if (candidate(t, len, i + static_cast<std::size_t>(__builtin_ctz(rest)), term, term_length))
        return true;
    }
  }
  for (; i + 16 <= held; i += 16) {  // bytes i to i + 16 may be read
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
    // The terminator in this block: the bytes before it go to the byte loop.
    if (const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)); zeros != 0) {
      len = i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(zeros)));
      ended = true;
      break;
    }
    for (unsigned m = hits(i); m != 0; m &= m - 1) {
      if (candidate(t, len, i + static_cast<std::size_t>(__builtin_ctz(m)), term, term_length))
        return true;
    }
  }
  if (!ended) len = i + strnlen(reinterpret_cast<const char*>(t + i), held - i);
#else
  len = strnlen(reinterpret_cast<const char*>(t), held);
#endif
  for (; i < len; ++i) {
    if (t[i] == term[0] && candidate(t, len, i, term, term_length)) return true;
  }
  return false;
}

}  // namespace

int16_t match_stripped(char* text, const char* limit, const char* pattern) {
  const std::size_t pattern_length = std::strlen(pattern);
  const bool one_term = pattern_length > 0 &&
                        std::memchr(pattern + 1, ',', pattern_length - 1) == nullptr &&
                        std::memchr(pattern, '-', pattern_length) == nullptr;
  if (!one_term) {
    strip_blanks(text, text);
    return match_pattern(text, pattern);
  }
  // One term and no range: the pattern matches exactly when the term occurs.
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  return contains_stripped(t, static_cast<std::size_t>(limit - text),
                           reinterpret_cast<const unsigned char*>(pattern), pattern_length)
             ? 1
             : 0;
}

}  // namespace veldor
