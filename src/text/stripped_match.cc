// Matching a term against the text that strip_blanks would leave, read in place.
#include "text/stripped_match.h"

#include <cstddef>
#include <cstring>

#include "text/loops.h"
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
// first zero byte, at t[held] at the latest. Candidates are the positions that hold the
// term's first byte followed by its second or by a byte stripping may drop (so that a
// term with blanks inside is still found), found by the chosen loops.
bool contains_stripped(const unsigned char* t, std::size_t held, const unsigned char* term,
                       std::size_t term_length) {
  const SearchLoops& loops = search_loops();
  const bool two = term_length > 1;
  // Bytes compared past the terminator never match (the term holds no zero byte, and a
  // zero byte is never dropped), so the walks may be bounded by held.
  for (std::size_t i = 0;; ++i) {
    i = loops.find_stripped(t, i, held, term[0], two ? term[1] : 0, two);
    if (t[i] == 0) return false;
    if (candidate(t, held, i, term, term_length)) return true;
  }
}

}  // namespace

bool match_stripped_keeps_text(const char* pattern) {
  const std::size_t pattern_length = std::strlen(pattern);
  return pattern_length > 0 && std::memchr(pattern + 1, ',', pattern_length - 1) == nullptr &&
         std::memchr(pattern, '-', pattern_length) == nullptr;
}

int16_t match_stripped(char* text, const char* limit, const char* pattern) {
  const std::size_t pattern_length = std::strlen(pattern);
  if (!match_stripped_keeps_text(pattern)) {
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
