// The conditions of the find_ loops (loops.h), one byte position at a time: the portable
// loops, the ends of the block loops, and what the tests compare the block loops with.
//
// Internal linkage on purpose: the loop files built for wider instruction sets include
// this header, and no copy of these functions compiled for those sets may be the one
// that the rest of the program calls.
#pragma once

#include <cstddef>

#include "text/loops.h"

namespace veldor {
namespace {

inline bool pair_at(const unsigned char* text, std::size_t p, unsigned char first,
                    unsigned char last, std::size_t span) {
  return text[p] == first && text[p + span] == last;
}

// Whether what strip_blanks drops may begin at text[p]: a blank, CR or LF (or any other
// byte up to the blank, which is one compare less for the block loops), or the pair 0x81
// 0x40. text[p + 1] is read only after a 0x81, which is no terminator.
inline bool may_begin_dropped(const unsigned char* text, std::size_t p) {
  return text[p] <= ' ' || (text[p] == 0x81 && text[p + 1] == 0x40);
}

inline bool stripped_at(const unsigned char* text, std::size_t p, unsigned char first,
                        unsigned char second, bool two) {
  return text[p] == 0 || (text[p] == first && (!two || text[p + 1] == second ||
                                               may_begin_dropped(text, p + 1)));
}

inline bool probe_at(const unsigned char* text, std::size_t p, const ProbeTerms& terms) {
  if (text[p] == 0) return true;
  for (int k = 0; k < terms.count; ++k)
    if (text[p] == terms.first[k] && (!terms.two[k] || text[p + 1] == terms.second[k]))
      return true;
  return false;
}

inline bool classes_at(const unsigned char* text, std::size_t p, const ProbeClasses& c) {
  if (text[p] == 0) return true;
  const unsigned f = text[p], s = text[p + 1];
  return (c.low0[f & 15] & c.high0[f >> 4] & c.low1[s & 15] & c.high1[s >> 4]) != 0;
}

inline std::size_t find_classes_bytes(const unsigned char* text, std::size_t from,
                                      const ProbeClasses& classes) {
  std::size_t p = from;
  while (!classes_at(text, p, classes)) ++p;
  return p;
}

// The classes at p + 2 of find_probe_then, reading no byte beyond text[limit].
inline bool classes_behind(const unsigned char* text, std::size_t p, std::size_t limit,
                           const ProbeClasses& c) {
  if (p + 2 > limit) return true;
  const unsigned f = text[p + 2];
  const unsigned at_first = c.low0[f & 15] & c.high0[f >> 4];
  if (p + 3 > limit) return at_first != 0;
  const unsigned s = text[p + 3];
  return (at_first & c.low1[s & 15] & c.high1[s >> 4]) != 0;
}

inline bool probe_then_at(const unsigned char* text, std::size_t p, std::size_t limit,
                          const ProbeTerms& terms, const ProbeClasses& classes) {
  if (text[p] == 0) return true;
  return probe_at(text, p, terms) && classes_behind(text, p, limit, classes);
}

inline std::size_t find_probe_then_bytes(const unsigned char* text, std::size_t from,
                                         std::size_t limit, const ProbeTerms& terms,
                                         const ProbeClasses& classes) {
  std::size_t p = from;
  while (!probe_then_at(text, p, limit, terms, classes)) ++p;
  return p;
}

inline std::size_t find_pair_bytes(const unsigned char* text, std::size_t from, std::size_t stop,
                                   unsigned char first, unsigned char last, std::size_t span) {
  std::size_t p = from;
  while (p < stop && !pair_at(text, p, first, last, span)) ++p;
  return p;
}

// The zero at text[limit] ends both walks.
inline std::size_t find_stripped_bytes(const unsigned char* text, std::size_t from,
                                       unsigned char first, unsigned char second, bool two) {
  std::size_t p = from;
  while (!stripped_at(text, p, first, second, two)) ++p;
  return p;
}

inline std::size_t find_probe_bytes(const unsigned char* text, std::size_t from,
                                    const ProbeTerms& terms) {
  std::size_t p = from;
  while (!probe_at(text, p, terms)) ++p;
  return p;
}

// A byte that begins a double-byte character when another byte follows it (0x81-0x9F,
// 0xE0-0xFF).
inline bool lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || c >= 0xE0; }

// probe_at at the character starts from `from` (one) on; the zero byte ends the walk,
// also where it follows a lead byte.
inline std::size_t find_probe_starts_bytes(const unsigned char* text, std::size_t from,
                                           const ProbeTerms& terms) {
  std::size_t p = from;
  while (!probe_at(text, p, terms)) p += lead_byte(text[p]) && text[p + 1] != 0 ? 2 : 1;
  return p;
}

// The rule of strip_blanks, from a character start, character by character: CR, LF and
// space are dropped, and so is the full-width space 0x81 0x40; every other character is
// copied whole (a lead byte takes the next byte with it, whatever that is, unless that is
// the end). Both bytes are read before either is written, so d may be s.
inline StripPositions strip_bytes(const unsigned char* s, unsigned char* d,
                                  const unsigned char* stop) {
  while (s < stop) {
    const unsigned char c = *s;
    if (lead_byte(c) && s + 1 < stop) {
      const unsigned char second = s[1];
      if (c != 0x81 || second != 0x40) {
        d[0] = c;
        d[1] = second;
        d += 2;
      }
      s += 2;
    } else {
      if (c != ' ' && c != '\r' && c != '\n') *d++ = c;
      ++s;
    }
  }
  return {s, d};
}

}  // namespace
}  // namespace veldor
