// Matching a term against the text that strip_blanks would leave, read in place.
#include "text/stripped_match.h"

#include <cstddef>
#include <cstring>
#include <limits>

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

// The second bytes (after 0x82) of the hiragana that stand most often in Japanese text:
// の に は を が で と た て し い る か な も れ う ら っ ま こ す ん り く だ さ あ お き.
constexpr unsigned char kCommonHiragana[] = {
    0xA0, 0xA2, 0xA4, 0xA8, 0xA9, 0xAA, 0xAB, 0xAD, 0xB1, 0xB3, 0xB5, 0xB7, 0xBD, 0xBE, 0xC1,
    0xC4, 0xC5, 0xC6, 0xC8, 0xC9, 0xCC, 0xCD, 0xDC, 0xE0, 0xE7, 0xE8, 0xE9, 0xEA, 0xF0, 0xF1};

// How often a two-byte character is expected in record text, least often first: a kanji
// or a rarer full-width sign; katakana and full-width letters and digits; the other
// hiragana and punctuation; the common hiragana and 、。「」.
int commonness(const unsigned char* c) {
  if (c[0] == 0x81) return c[1] == 0x41 || c[1] == 0x42 || c[1] == 0x75 || c[1] == 0x76 ? 3 : 2;
  if (c[0] == 0x82) {
    if (c[1] < 0x9F) return 1;
    for (const unsigned char h : kCommonHiragana)
      if (c[1] == h) return 3;
    return 2;
  }
  if (c[0] == 0x83) return 1;
  return 0;
}

// The byte offset in the term of the character the candidates are looked for by: the
// first of its least common two-byte characters, or the first character when it has
// none (a one-byte character's byte also stands as the second byte of many pairs; a lead
// byte that ends the term is no whole character there).
std::size_t probe_offset(const unsigned char* term, std::size_t term_length) {
  std::size_t i = 0;
  while (i < term_length && !fold_lead_byte(term[i])) ++i;
  if (i + 1 >= term_length) return 0;
  std::size_t best = i;
  int best_rank = commonness(term + i);
  while (best_rank > 0 && (i += 2) + 1 < term_length) {
    while (i + 1 < term_length && !fold_lead_byte(term[i])) ++i;
    if (i + 1 >= term_length) break;
    const int rank = commonness(term + i);
    if (rank < best_rank) {
      best = i;
      best_rank = rank;
    }
  }
  return best;
}

// Bounds of the look back from a candidate; beyond them the text is searched from its
// start instead.
constexpr std::size_t kLongestRun = 256;   // lead bytes in a row
constexpr std::size_t kMostDropped = 256;  // characters stripping drops

enum class Before { kSpelled, kNot, kUnsure };

// Whether the characters stripping keeps right before byte r of t (a character start)
// spell the term's first m bytes. A byte that is no lead byte ends a character, so the
// start of the character before r is told from the lead bytes in a row before it.
Before spelled_before(const unsigned char* t, std::size_t r, const unsigned char* term,
                      std::size_t m) {
  std::size_t dropped_seen = 0;
  while (m > 0) {
    if (r == 0) return Before::kNot;
    std::size_t prev = 0;
    if (fold_lead_byte(t[r - 1])) {  // the second byte of a pair
      if (r < 2) return Before::kNot;
      prev = r - 2;
    } else {
      std::size_t run = 0;
      while (run < r - 1 && fold_lead_byte(t[r - 2 - run]))
        if (++run > kLongestRun) return Before::kUnsure;
      prev = run % 2 == 0 ? r - 1 : r - 2;
    }
    const std::size_t n = r - prev;
    if (dropped(t + prev, n)) {
      if (++dropped_seen > kMostDropped) return Before::kUnsure;
    } else {
      if (n > m || t[prev] != term[m - n] || (n == 2 && t[prev + 1] != term[m - 1]))
        return Before::kNot;
      m -= n;
    }
    r = prev;
  }
  return Before::kSpelled;
}

}  // namespace

// The term's byte at `at` (a character start) and the byte behind it, and the loops'
// terms of the pair where that byte begins one.
StrippedMatch::Candidates StrippedMatch::candidates_at(std::size_t at) const {
  const auto* term = reinterpret_cast<const unsigned char*>(pattern_);
  Candidates c{at, term[at], 0, at + 1 < length_, false, false, {}};
  if (c.two) c.second = term[at + 1];
  // A character of two bytes stands whole in the text: its pair alone is looked for. A
  // term of one byte is looked for where characters begin: its byte stands in many
  // characters as their second byte. (A one-byte character that ends a longer term is
  // looked for by its byte alone, and read back from.)
  c.pair = fold_lead_byte(c.first) && c.two;
  c.starts = length_ == 1;
  if (c.pair || c.starts) add_probe_term(c.terms, c.first, c.pair, c.second);
  return c;
}

StrippedMatch::StrippedMatch(const char* pattern)
    : pattern_(pattern), length_(std::strlen(pattern)) {
  keeps_text_ = length_ > 0 && std::memchr(pattern + 1, ',', length_ - 1) == nullptr &&
                std::memchr(pattern, '-', length_) == nullptr;
  if (!keeps_text_) return;
  first_ = candidates_at(0);
  probe_ = candidates_at(probe_offset(reinterpret_cast<const unsigned char*>(pattern), length_));
}

// Whether the term occurs, at a character start, in the text stripping would leave of t,
// which ends at its first zero byte, at t[held] at the latest. The characters stripping
// keeps begin where they began in t, so a place is told from t's own bytes before it.
// Candidates are the positions that hold the term's byte at c.at followed by the term's
// next byte or by a byte stripping may drop (so that a term with blanks inside is still
// found), or the whole pair where that byte begins one, found by the chosen loops; from
// each, the term's bytes from c.at on are read forward and those before it backward.
// Returns false with `unsure` set where the look back would take too long (long runs of
// lead bytes or of dropped characters).
bool StrippedMatch::contains(const unsigned char* t, std::size_t held, const Candidates& c,
                             bool& unsure) const {
  const SearchLoops& loops = search_loops();
  const auto* term = reinterpret_cast<const unsigned char*>(pattern_);
  if (c.starts) {  // the candidates are character starts; the term has one byte
    for (std::size_t i = 0;; i += character_length(t, i)) {
      i = loops.find_probe_starts(t, i, held, c.terms);
      if (t[i] == 0) return false;
      if (spelled_at(t, i, term, length_)) return true;
    }
  }
  std::size_t known = 0;  // a character start at or before the next candidate
  for (std::size_t i = 0;; ++i) {
    i = c.pair ? loops.find_probe(t, i, held, c.terms)
               : loops.find_stripped(t, i, held, c.first, c.second, c.two);
    if (t[i] == 0) return false;
    if (!begins_character(t, known, i)) {
      known = i + 1;  // i is the second byte of a pair
      continue;
    }
    known = i;
    if (!spelled_at(t, i, term + c.at, length_ - c.at)) continue;
    switch (spelled_before(t, i, term, c.at)) {
      case Before::kSpelled:
        return true;
      case Before::kUnsure:
        unsure = true;
        return false;
      case Before::kNot:
        break;
    }
  }
}

std::size_t StrippedMatch::cost_in(const Candidates& c, const unsigned char* sample,
                                   std::size_t length, std::size_t bound) {
  const SearchLoops& loops = search_loops();
  std::size_t cost = 0;
  std::size_t known = 0;  // a character start at or before the next place
  for (std::size_t i = 0; cost <= bound; ++i) {
    i = c.pair ? loops.find_probe(sample, i, length, c.terms)
               : loops.find_stripped(sample, i, length, c.first, c.second, c.two);
    if (i >= length) break;
    if (sample[i] == 0) {  // a zero byte is a character of its own
      known = i + 1;
      continue;
    }
    ++cost;
    if (begins_character(sample, known, i)) {
      ++cost;
      known = i;
    } else {
      known = i + 1;
    }
  }
  return cost;
}

void StrippedMatch::choose(const char* sample, std::size_t length) {
  chosen_ = true;
  // A term of one byte has one probe, looked for at character starts.
  if (!keeps_text_ || probe_.starts) return;
  const auto* s = reinterpret_cast<const unsigned char*>(sample);
  const auto* term = reinterpret_cast<const unsigned char*>(pattern_);
  // One window holds a few dozen records: a character it shows seldom may still stand often
  // in the others (a slash found nowhere in it, before blanks and line ends elsewhere). The
  // probe by kind is left only for one that costs less than half as much, with kSlack
  // places added to both.
  constexpr std::size_t kSlack = 8;
  // The scan for a character of one byte looks at three bytes a place where the one for a
  // pair looks at two: it costs about one place more every kStrippedScanCost bytes.
  constexpr std::size_t kStrippedScanCost = 160;
  const auto scan_cost = [&](const Candidates& c) {
    return c.pair ? std::size_t{0} : length / kStrippedScanCost;
  };
  const std::size_t by_kind =
      cost_in(probe_, s, length, std::numeric_limits<std::size_t>::max()) + scan_cost(probe_);
  std::size_t best = by_kind;
  Candidates chosen = probe_;
  for (std::size_t at = 0; at < length_;) {
    const bool lead = fold_lead_byte(term[at]);
    if (lead && at + 1 == length_) break;  // a lone lead byte at the end is no character
    if (at != probe_.at) {
      const Candidates c = candidates_at(at);
      const std::size_t scan = scan_cost(c);
      const std::size_t cost = scan >= best ? best : cost_in(c, s, length, best - scan) + scan;
      if (cost < best) {
        chosen = c;
        best = cost;
      }
    }
    at += lead ? 2 : 1;
  }
  if (2 * (best + kSlack) <= by_kind + kSlack) probe_ = chosen;
}

int16_t StrippedMatch::match(char* text, const char* limit) const {
  if (!keeps_text_) {
    strip_blanks(text, text);
    return match_pattern(text, pattern_);
  }
  // One term and no range: the pattern matches exactly when the term occurs. It is looked
  // for by its least common character; where looking back from there is unsure, by its
  // first (which needs no look back).
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  const auto held = static_cast<std::size_t>(limit - text);
  bool unsure = false;
  bool found = contains(t, held, probe_, unsure);
  if (unsure) found = contains(t, held, first_, unsure);
  return found ? 1 : 0;
}

bool match_stripped_keeps_text(const char* pattern) {
  return StrippedMatch(pattern).keeps_text();
}

int16_t match_stripped(char* text, const char* limit, const char* pattern) {
  return StrippedMatch(pattern).match(text, limit);
}

}  // namespace veldor
