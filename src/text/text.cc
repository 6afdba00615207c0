// Folding, blank stripping, pattern matching and line extraction over Shift-JIS texts.
#include "text/text.h"

#include <cstring>

#include "text/characters.h"
#include "text/fold_engine.h"
#include "text/loops.h"
#include "text/scan_conditions.h"

namespace veldor {

void fold_for_match(char* dest, const char* src) { match_fold_engine().apply(dest, src); }

char* fold_for_match_end(char* dest, const char* src) { return match_fold_engine().apply(dest, src); }

void strip_blanks(char* dest, const char* src) {
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  auto* d = reinterpret_cast<unsigned char*>(dest);
  const unsigned char* const end = s + std::strlen(src);
  const StripPositions blocks = search_loops().strip_blocks(s, d, end);
  *strip_bytes(blocks.s, blocks.d, end).d = 0;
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

// Whether the term stands in the text at a character start. Candidates are the
// positions where the term's bytes stand, found by `find` (a term of two bytes or more:
// where its first and last bytes both stand); each is then placed, by the lead bytes
// before it back to the last place told (begins_character), so the whole look stays
// linear in the text. A term that ends on a character (ends_on_character) then ends on
// one of the text as well.
template <typename Find>
bool found_at_character(Find find, const unsigned char* t, const char* term,
                        std::size_t term_length, std::size_t stop) {
  // The bytes between the first and the last, which `find` has not compared.
  const std::size_t inner = term_length > 2 ? term_length - 2 : 0;
  std::size_t known = 0;  // a character start at or before the next candidate
  for (std::size_t at = 0;; ++at) {
    at = find(at);
    if (at >= stop) return false;
    if (std::memcmp(t + at + 1, term + 1, inner) != 0) continue;
    if (begins_character(t, known, at)) return true;
    known = at + 1;  // `at` is the second byte of a pair
  }
}

bool contains(const char* text, std::size_t text_length, const char* term,
              std::size_t term_length) {
  constexpr std::size_t kShortText = 64;
  if (term_length == 0 || text_length < term_length) return false;
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  // A term whose last byte begins a character is found only where the text ends, since
  // that byte is a character of its own only as the text's last byte.
  if (!ends_on_character(term, term_length)) {
    const std::size_t at = text_length - term_length;
    return std::memcmp(text + at, term, term_length) == 0 && begins_character(t, 0, at);
  }
  const auto first = static_cast<unsigned char>(term[0]);
  if (term_length == 1) {
    return found_at_character(
        [&](std::size_t from) {
          const auto* at =
              static_cast<const unsigned char*>(std::memchr(t + from, first, text_length - from));
          return at == nullptr ? text_length : static_cast<std::size_t>(at - t);
        },
        t, term, 1, text_length);
  }
  // In a short text, such as a field or an index line, the pairs are found byte by byte,
  // which costs less than setting the loops up.
  const std::size_t last = term_length - 1;
  const std::size_t stop = text_length - last;
  const auto last_byte = static_cast<unsigned char>(term[last]);
  if (text_length < kShortText) {
    return found_at_character(
        [&](std::size_t from) { return find_pair_bytes(t, from, stop, first, last_byte, last); },
        t, term, term_length, stop);
  }
  const auto find_pair = search_loops().find_pair;
  return found_at_character(
      [&](std::size_t from) { return find_pair(t, from, stop, first, last_byte, last); }, t,
      term, term_length, stop);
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

}  // namespace veldor
