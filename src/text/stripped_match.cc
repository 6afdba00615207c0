// Matching a term against the text that strip_blanks would leave, read in place.
#include "text/stripped_match.h"

#include <cstddef>
#include <cstring>

#include "text/characters.h"
#include "text/loops.h"
#include "text/text.h"

namespace veldor {
namespace {

// The length of the character at t[j], which is no terminator: two bytes for a lead
// byte with a byte behind it that is not the end of the text.
inline std::size_t character_length(const unsigned char* t, std::size_t j) {
  return fold_lead_byte(t[j]) && t[j + 1] != 0 ? 2 : 1;
}

// Whether strip_blanks drops the character of `length` bytes at c.
inline bool dropped(const unsigned char* c, std::size_t length) {
  if (length == 2) return c[0] == 0x81 && c[1] == 0x40;
  return c[0] == ' ' || c[0] == '\r' || c[0] == '\n';
}

// Whether the characters stripping keeps from byte i of t on (i begins a character)
// spell the term, its last byte ending one of them.
inline bool spelled_at(const unsigned char* t, std::size_t i, const unsigned char* term,
                       std::size_t term_length) {
  std::size_t k = 0;
  for (std::size_t j = i; k < term_length;) {
    if (t[j] == 0) return false;
    const std::size_t n = character_length(t, j);
    if (!dropped(t + j, n)) {
      if (k + n > term_length || t[j] != term[k] || (n == 2 && t[j + 1] != term[k + 1]))
        return false;
      k += n;
    }
    j += n;
  }
  return true;
}

// Whether the term occurs, at a character start, in the text stripping would leave of t,
// which ends at its first zero byte, at t[held] at the latest. The characters stripping
// keeps begin where they began in t, so a place is told from t's own bytes before it.
// Candidates are the positions that hold the term's first byte followed by its second or
// by a byte stripping may drop (so that a term with blanks inside is still found), found
// by the chosen loops.
bool contains_stripped(const unsigned char* t, std::size_t held, const unsigned char* term,
                       std::size_t term_length) {
  const SearchLoops& loops = search_loops();
  const bool two = term_length > 1;
  std::size_t known = 0;  // a character start at or before the next candidate
  for (std::size_t i = 0;; ++i) {
    i = loops.find_stripped(t, i, held, term[0], two ? term[1] : 0, two);
    if (t[i] == 0) return false;
    if (!begins_character(t, known, i)) {
      known = i + 1;  // i is the second byte of a pair
      continue;
    }
    known = i;
    if (spelled_at(t, i, term, term_length)) return true;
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
