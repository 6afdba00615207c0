// Folding, blank stripping, pattern matching and line extraction over Shift-JIS texts.
#include "text/text.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "text/fold_engine.h"

namespace veldor {

void fold_for_match(char* dest, const char* src) { match_fold_engine().apply(dest, src); }

char* fold_for_match_end(char* dest, const char* src) { return match_fold_engine().apply(dest, src); }

namespace {

// The byte rule, from a position where no pair is half taken: CR, LF and space are
// dropped, and so is 0x81 0x40 (a full-width space), wherever it stands.
inline void strip_bytes(const unsigned char*& s, unsigned char*& d, const unsigned char* stop) {
  while (s < stop) {
    const unsigned char c = *s;
    if (c == ' ' || c == '\r' || c == '\n') {
      ++s;
    } else if (c == 0x81 && s[1] == 0x40) {
      s += 2;
    } else {
      *d++ = c;
      ++s;
    }
  }
}

#if defined(__SSE2__)
// Set bits of a 16-bit mask, without the library call a plain x86-64 build makes for it.
inline int bit_count16(unsigned m) {
  m = m - (m >> 1 & 0x5555);
  m = (m & 0x3333) + (m >> 2 & 0x3333);
  m = (m + (m >> 4)) & 0x0F0F;
  return static_cast<int>((m + (m >> 8)) & 0x1F);
}

// 16 bytes from kBelow + 16 - i: 0xFF in the first i bytes, 0 in the others.
alignas(16) constexpr unsigned char kBelow[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// v without its byte i (0-15), the bytes above it moved down by one.
inline __m128i remove_byte(__m128i v, int i) {
  const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kBelow + 16 - i));
  return _mm_or_si128(_mm_and_si128(below, v), _mm_andnot_si128(below, _mm_srli_si128(v, 1)));
}
#endif

}  // namespace

void strip_blanks(char* dest, const char* src) {
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  auto* d = reinterpret_cast<unsigned char*>(dest);
  const unsigned char* const end = s + std::strlen(src);
#if defined(__SSE2__)
  // Sixteen bytes at a time while the block and the byte behind it lie before the end.
  // Whether a byte is dropped depends only on it and its neighbours: it is a blank, or
  // 0x81 before 0x40, or 0x40 after 0x81 (a 0x81 is never the second byte of a dropped
  // pair). Each block is compacted in a register and stored whole; stores never pass
  // the bytes already read, so dest may be src.
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i lead = _mm_set1_epi8(static_cast<char>(0x81));
  const __m128i trail = _mm_set1_epi8(0x40);
  // A pair that begins on the last byte of a block takes the first byte of the next.
  // It is carried into the next block's mask rather than into s, so that the position
  // of each block never waits for the bytes of the one before.
  unsigned carry = 0;
  while (end - s >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 1));
    const unsigned blanks = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, cr)),
                     _mm_cmpeq_epi8(v, lf))));
    const unsigned leads = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lead)));
    const unsigned pair_firsts =
        leads & static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(after, trail)));
    const unsigned dropped = blanks | pair_firsts | ((pair_firsts << 1 | carry) & 0xFFFF);
    carry = pair_firsts >> 15;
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
  s += carry;
#endif
  strip_bytes(s, d, end);
  *d = 0;
}

namespace {

// Accumulates decimal digits of [p, stop) modulo 65536. False when another byte occurs.
bool read_number(const char* p, const char* stop, uint16_t& value) {
  uint16_t v = 0;
  for (; p < stop; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < '0' || c > '9') return false;
    v = static_cast<uint16_t>(v * 10 + (c - '0'));
  }
  value = v;
  return true;
}

#if defined(__x86_64__)
// 32 starting positions at a time where the processor has AVX2: those where the term's
// first and last bytes both stand are compared in full. Returns the first position not
// looked at, or text_length + 1 when the term was found.
__attribute__((target("avx2"))) std::size_t scan_avx2(const char* text, std::size_t text_length,
                                                      const char* term, std::size_t term_length) {
  const std::size_t last = term_length - 1;
  const __m256i first_byte = _mm256_set1_epi8(term[0]);
  const __m256i last_byte = _mm256_set1_epi8(term[last]);
  std::size_t at = 0;
  while (at + last + 32 <= text_length) {
    // The tight loop runs without calls, so its registers stay put; candidates are
    // compared outside it.
    uint32_t m = 0;
    for (; at + last + 32 <= text_length; at += 32) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + last));
      m = static_cast<uint32_t>(_mm256_movemask_epi8(
          _mm256_and_si256(_mm256_cmpeq_epi8(a, first_byte), _mm256_cmpeq_epi8(b, last_byte))));
      if (m != 0) break;
    }
    if (m == 0) break;
    for (; m != 0; m &= m - 1) {
      const std::size_t j = at + static_cast<std::size_t>(__builtin_ctz(m));
      if (std::memcmp(text + j + 1, term + 1, last - 1) == 0) return text_length + 1;
    }
    at += 32;
  }
  return at;
}

// Asked once; the explicit init makes the answer safe however early the first call comes.
bool have_avx2() {
  static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return avx2;
}
#endif

bool contains(const char* text, std::size_t text_length, const char* term,
              std::size_t term_length) {
  if (term_length == 0 || text_length < term_length) return false;
  if (term_length == 1) return std::memchr(text, term[0], text_length) != nullptr;
  std::size_t at = 0;
#if defined(__x86_64__)
  if (have_avx2()) {
    at = scan_avx2(text, text_length, term, term_length);
    if (at > text_length) return true;
  }
#endif
#if defined(__SSE2__)
  // 16 starting positions at a time: those where the term's first and last bytes both
  // stand are compared in full; the positions left at the end go to memmem.
  const std::size_t last = term_length - 1;
  const __m128i first_byte = _mm_set1_epi8(term[0]);
  const __m128i last_byte = _mm_set1_epi8(term[last]);
  while (at + last + 16 <= text_length) {
    unsigned m = 0;
    for (; at + last + 16 <= text_length; at += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + last));
      m = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_and_si128(_mm_cmpeq_epi8(a, first_byte), _mm_cmpeq_epi8(b, last_byte))));
      if (m != 0) break;
    }
    if (m == 0) break;
    for (; m != 0; m &= m - 1) {
      const std::size_t j = at + static_cast<std::size_t>(__builtin_ctz(m));
      if (std::memcmp(text + j + 1, term + 1, last - 1) == 0) return true;
    }
    at += 16;
  }
  if (text_length - at < term_length) return false;
#endif
  return memmem(text + at, text_length - at, term, term_length) != nullptr;
}

// The criterion read as a range low-high and tested against the number that begins text.
int16_t match_range(const char* text, const char* pattern, std::size_t pattern_length) {
  const char* end = pattern + pattern_length;
  const char* dash = static_cast<const char*>(std::memchr(pattern, '-', pattern_length));
  if (dash == nullptr) return 0;
  uint16_t low = 0, high = 0;
  if (!read_number(pattern, dash, low)) return 0;
  if (dash + 1 == end) {
    high = 65535;
  } else if (!read_number(dash + 1, end, high)) {
    return 0;
  }
  if (text[0] == 0 || text[0] == '\n') return 0;
  const char* stop = text;
  while (*stop != 0 && *stop != '\n' && *stop != '/') ++stop;
  uint16_t number = 0;
  if (!read_number(text, stop, number)) return 0;
  return low <= number && number <= high ? 1 : 0;
}

}  // namespace

int16_t match_pattern(const char* text, const char* pattern) {
  return match_pattern(text, std::strlen(text), pattern);
}

int16_t match_pattern(const char* text, std::size_t text_length, const char* pattern) {
  const std::size_t pattern_length = std::strlen(pattern);
  const char* pattern_end = pattern + pattern_length;
  const char* term = pattern;
  for (;;) {
    // The first byte of a term belongs to it, even a comma.
    const char* term_end = term;
    if (term < pattern_end) {
      term_end = static_cast<const char*>(
          std::memchr(term + 1, ',', static_cast<std::size_t>(pattern_end - term - 1)));
      if (term_end == nullptr) term_end = pattern_end;
    }
    if (!contains(text, text_length, term, static_cast<std::size_t>(term_end - term))) break;
    if (term_end == pattern_end) return 1;
    term = term_end + 1;
  }
  return match_range(text, pattern, pattern_length);
}

void copy_record_line(char* dest, const char* text, const char* end, uint16_t n) {
  constexpr std::size_t kScanLimit = 8000;
  constexpr std::size_t kCopyLimit = 1000;
  const std::size_t held = end > text ? static_cast<std::size_t>(end - text) : 0;
  std::size_t start = 0;
  if (n > 0) {
    const std::size_t scan = held < kScanLimit ? held : kScanLimit;
    start = kScanLimit;  // fewer than n line ends in the first 8000 bytes
    const char* p = text;
    const char* const stop = text + scan;
    for (std::size_t passed = 0; p < stop;) {
      const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(stop - p));
      if (lf == nullptr) break;
      p = static_cast<const char*>(lf) + 1;
      if (++passed == n) {
        start = static_cast<std::size_t>(p - text);
        break;
      }
    }
  }
  std::size_t length = 0;
  if (start < held) {
    const std::size_t room = held - start < kCopyLimit ? held - start : kCopyLimit;
    const void* cr = std::memchr(text + start, '\r', room);
    length = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - (text + start)) : room;
    std::memcpy(dest, text + start, length);
  }
  dest[length] = 0;
}

}  // namespace veldor
