// The loose keyword search's look at a record before folding it. Each character of a
// folded keyword has a small set of raw spellings that fold to it: the character itself
// and the keys of the fold rows whose replacement holds it (for ﾙ: ﾙ and ル). The filter
// looks for the spellings of the keyword's rarest character in the raw record with the
// chosen loops, and confirms each place found by folding a few characters around it.
// Most records are told without folding them whole; a record the filter cannot tell is
// left to the fold.
//
// Where every character of a keyword is common, a place of the probe's spellings is
// confirmed only when the whole spelling stands there and what follows it may begin the
// keyword's next character (one of its spellings, or a character that folds to nothing):
// the raw spellings of the two characters together are few and seldom found, so few
// places are folded. A pair with too many spellings is not looked for this way.
//
// Why no hit is lost. A term counts only where a character of the folded text begins,
// and only ending where one ends, so its characters read from its first byte are whole
// characters of the folded text (all of them, or all but a last lone lead byte, which
// only the text's end can hold). Each of those comes from one step of the fold, which
// begins at a character start of the raw text with a row's key or with the character it
// copies: a spelling. Folding from a raw character start that is surely a step start (the
// text's start, or one behind a character that ends every key it is in) gives a piece of
// the folded text itself, beginning with one of its characters; when that piece covers
// the place of the spelling found, it shows whether the term stands there.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "text/fold_engine.h"
#include "text/fold_tables.h"
#include "text/loops.h"

namespace veldor {

enum class RecordTest {
  kNoMatch,  // the folded record does not satisfy the pattern
  kMatch,    // it does
  kFold,     // fold it and see
};

class SpellingFilter {
 public:
  // For `pattern`, a keyword folded with `engine` as match_pattern takes it. A pattern
  // that may be read as a range, one with an empty term, and a table whose keys or
  // replacements do not end on a character leave every record to the fold.
  // REQUIRES: engine was built from table.
  SpellingFilter(const FoldTable& table, const FoldEngine& engine, const char* pattern,
                 const SearchLoops& loops = search_loops());

  // Picks the probe whose spellings stand least often in `sample` (raw record text).
  void choose(const char* sample, std::size_t length);
  [[nodiscard]] bool chosen() const { return chosen_; }
  // Whether choose found a probe worth its scans.
  [[nodiscard]] bool active() const { return chosen_ && probed_; }
  // Whether that probe's places are looked at with the character that follows it.
  [[nodiscard]] bool paired() const { return active() && probe_.paired; }
  // Whether those places are found by their classes (find_classes of the loops).
  [[nodiscard]] bool classed() const { return paired() && probe_.classed; }
  // Whether they are found by the scan's terms then the classes behind them
  // (find_probe_then of the loops).
  [[nodiscard]] bool behind() const { return paired() && probe_.then; }

  // The raw record text at `text` ends at its first zero byte, at `limit` at the latest.
  // REQUIRES: *limit == 0, and every byte from text to limit may be read.
  [[nodiscard]] RecordTest test(const char* text, const char* limit) const;
  // The same answer, for a text that may be read kProbePadding bytes past `limit`: it is
  // looked through in whole blocks of the loops, also when it is short (a field line).
  // REQUIRES: as for test, and every byte up to limit + kProbePadding may be read.
  [[nodiscard]] RecordTest test_padded(const char* text, const char* limit) const;

 private:
  // A whole spelling of a probe character, and whether the term's next character must
  // begin behind it (else the spelling puts out that character too, or there is none).
  struct Spelling {
    uint8_t key[4];
    uint8_t length;
    bool follow;
  };
  static constexpr std::size_t kMostSpellings = 8;
  // One character of a term and the first bytes of its spellings.
  struct Probe {
    std::size_t term;  // index into terms_
    std::size_t at;    // byte offset of the character in the term
    ProbeTerms scan;
    std::array<bool, 256> singles;  // the terms of one byte, and 0
    std::bitset<256 * 256> pairs;  // the terms of two bytes, by first + 256 * second byte
    // With the next character: the probe's whole spellings, and the first byte (or two)
    // of what may stand behind one: the next character's spellings, or a character that
    // folds to nothing.
    bool paired;
    std::size_t spelling_count;
    std::array<Spelling, kMostSpellings> spellings;
    std::array<uint8_t, 256> beginning;  // by first byte, the spellings (bit k) that begin so
    std::array<bool, 256> next_singles;
    std::bitset<256 * 256> next_pairs;
    std::array<bool, 256> next_firsts;  // the first bytes of next_pairs
    // A paired probe's places by the classes of the loops, where they have them: one class
    // a spelling, by its first two bytes, or by its one byte and the first byte of what
    // may stand behind it.
    bool classed;
    ProbeClasses classes;
    // Or by the scan's terms (every spelling two bytes, the next character following each)
    // with the classes of what may stand behind them: one a spelling of the next character,
    // by its first two bytes, and one for what folds to nothing (`classes` holds those).
    bool then;
    std::size_t next_count;  // the next character's spellings, kMostSpellings + 1: too many
    std::array<Spelling, kMostSpellings> nexts;
  };
  enum class Place { kHere, kNotHere, kUnsure };

  [[nodiscard]] bool probe_for(std::size_t term, std::size_t at, Probe& probe) const;
  // Makes `probe` paired with the character behind it in its term, where the spellings
  // of the two are few enough.
  void pair_with_next(Probe& probe) const;
  // The classes of a paired probe's spellings.
  void classify(Probe& probe) const;
  // The classes behind a paired probe's spellings, where its scan can take them.
  [[nodiscard]] bool classify_behind(Probe& probe) const;
  // The probe's scan terms, singles and pairs for spellings that begin with `firsts` (one
  // or two bytes each): false when they are more than the loops take at once.
  [[nodiscard]] static bool scan_for(const std::vector<std::string>& firsts, Probe& probe);
  // Whether a paired probe's place p may be the term's: a whole spelling there, and
  // behind it what may begin the next character.
  // REQUIRES: t[p] is not 0.
  [[nodiscard]] bool pair_at(const Probe& probe, const unsigned char* t, std::size_t p) const;
  // Whether at r, behind a spelling of a paired probe, the next character may begin, past
  // characters that fold to nothing.
  [[nodiscard]] bool next_follows(const Probe& probe, const unsigned char* t,
                                  std::size_t r) const;
  // How a probe's places are found: by its terms, by their classes, or by its terms then
  // the classes behind them (the last two not with a padded text).
  enum Scan { kByTerms, kByClasses, kThenBehind };
  template <bool kPadded, bool kPaired, int kScan = kByTerms>
  [[nodiscard]] RecordTest test_in(const char* text, const char* limit) const;
  // find_probe of the loops for `probe` from p on in a text of `length` bytes
  // (find_probe_padded for a padded one, find_classes for a classed probe).
  template <bool kPadded, int kScan>
  [[nodiscard]] std::size_t find(const Probe& probe, const unsigned char* t, std::size_t p,
                                 std::size_t length) const;
  // find_probe_starts of the loops from p on, p a character start.
  [[nodiscard]] std::size_t find_starts(const Probe& probe, const unsigned char* t, std::size_t p,
                                        std::size_t length) const;
  // The places a probe's scan finds in a sample, and those of them where a character
  // begins.
  struct Count {
    std::size_t places;
    std::size_t at_starts;
    std::size_t paired;            // places inside characters, and where pair_at holds
    std::size_t paired_at_starts;  // and a character begins
  };
  [[nodiscard]] Count count_in(const Probe& probe, const unsigned char* sample,
                               std::size_t length) const;
  [[nodiscard]] std::size_t fold_ahead(const unsigned char* s, std::size_t rest,
                                       unsigned char* out) const;
  [[nodiscard]] bool rest_follows(const std::string& w, std::size_t b, const unsigned char* ahead,
                                  std::size_t folded) const;
  // REQUIRES: a character begins at q (the lead bytes in a row before it pair off).
  [[nodiscard]] Place confirm(const Probe& probe, const unsigned char* t, std::size_t q) const;

  FoldLookups lookups_;
  const SearchLoops& loops_;
  std::vector<FoldRow> rows_;           // the table's rows, in stored order
  std::vector<std::string> terms_;      // the pattern's terms
  // Characters by their bytes (a two-byte one as lead byte * 256 + second byte, which
  // never falls below 256): those some key goes on after, and those that fold to
  // nothing by themselves (a blank, a one-character key with an empty replacement).
  std::vector<bool> inner_;
  std::vector<bool> drops_;
  // Of those that fold to nothing: the ones that are a fold step of their own (no key goes
  // on after them), and the first characters of longer keys that fold to nothing and of
  // those that a key goes on after; the first bytes of both.
  std::vector<bool> skipped_;
  std::vector<bool> drop_starts_;
  std::array<bool, 256> drop_first_bytes_{};
  bool usable_ = false;                 // the pattern and the table allow a probe
  bool chosen_ = false;
  bool probed_ = false;                 // choose found a probe worth its scans
  Probe probe_{};                       // the one a record's spellings are looked for with
  bool probe_starts_ = false;           // looked for at character starts only
};

}  // namespace veldor
