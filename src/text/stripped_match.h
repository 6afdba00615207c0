// The exact keyword test: a record's text matched as if its blanks had been stripped,
// without stripping it when the pattern is one plain term.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/loops.h"

namespace veldor {

// The exact keyword test of one pattern, prepared once for the records of a search: the
// answers of match_stripped below.
class StrippedMatch {
 public:
  // The pattern must outlive the object and stay as it is.
  explicit StrippedMatch(const char* pattern);
  // match_stripped_keeps_text(pattern).
  [[nodiscard]] bool keeps_text() const { return keeps_text_; }
  // match_stripped(text, limit, pattern), under its REQUIRES.
  [[nodiscard]] int16_t match(char* text, const char* limit) const;

  // The term's probe is the least common character by its kind (kanji before katakana
  // before hiragana); this takes instead the one whose candidates cost least to look at in
  // `sample` (raw record text with a zero byte at sample[length]) where it costs less than
  // half as much. The choice changes no answer, only how many places are looked at.
  void choose(const char* sample, std::size_t length);
  [[nodiscard]] bool chosen() const { return chosen_; }

 private:
  // The candidates of the term by its character at byte `at`.
  struct Candidates {
    std::size_t at;
    unsigned char first;   // the term's byte at `at`
    unsigned char second;  // and the one behind it, when `two`
    bool two;
    bool pair;             // `first` begins a pair: the pair is looked for
    bool starts;           // a term of one byte, looked for at character starts
    ProbeTerms terms;      // of the loops, for `pair` or `starts`
  };
  [[nodiscard]] Candidates candidates_at(std::size_t at) const;
  [[nodiscard]] bool contains(const unsigned char* t, std::size_t held, const Candidates& c,
                              bool& unsure) const;
  // What looking for c's candidates costs in a sample: a stop of the scan for each place
  // found and one more for each at a character start (read forward there). Counting ends
  // once the cost passes `bound`.
  [[nodiscard]] static std::size_t cost_in(const Candidates& c, const unsigned char* sample,
                                           std::size_t length, std::size_t bound);

  const char* pattern_;
  std::size_t length_;
  bool keeps_text_;
  Candidates first_{};  // by the term's first character
  Candidates probe_{};  // by its least common one
  bool chosen_ = false;
};

// The result of strip_blanks(text, text) followed by match_pattern(text, pattern). A
// pattern of one term (no comma after its first byte, no dash) is looked for in the
// raw text, skipping the characters that stripping drops; any other pattern strips text
// in place first. Either way text may be changed.
// REQUIRES: *limit == 0, text's terminator lies at or before it, and every byte from
// text to limit may be read (the bytes behind the terminator are not looked at).
[[nodiscard]] int16_t match_stripped(char* text, const char* limit, const char* pattern);

// Whether match_stripped leaves text as it is for this pattern (one plain term).
[[nodiscard]] bool match_stripped_keeps_text(const char* pattern);

}  // namespace veldor
