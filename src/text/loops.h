// The processor-specific loops of the text routines, and the one place that chooses
// them. Each instruction set has its loops in files of its own (x86/ on x86-64); the
// portable loops run everywhere. The choice is made once, at the first use: the widest
// set this processor runs, or a narrower one named by the environment variable
// VELDOR_LOOPS (portable, sse2, avx2), so that the loops of a machine without
// the wider instruction sets can be measured and tested on one that has them. Every set
// gives the same results; only the speed differs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veldor {

// Instruction sets, narrowest first.
enum class LoopSet : uint8_t {
  kPortable,  // plain C++, any processor
  kSse2,      // x86-64: 16-byte scans
  kAvx2,      // x86-64 with AVX2: 32-byte scans
};
inline constexpr int kLoopSets = 3;

// Up to kProbeTerms terms of one or two bytes, looked for together; those of one byte
// come first (the block loops take them with one comparison), as add_probe_term keeps them.
inline constexpr int kProbeTerms = 6;
struct ProbeTerms {
  int count;
  int singles;  // terms [0, singles) have one byte, the others two
  uint8_t first[kProbeTerms];
  uint8_t second[kProbeTerms];  // when `two`
  bool two[kProbeTerms];
};
// Adds a term. REQUIRES: terms.count < kProbeTerms.
void add_probe_term(ProbeTerms& terms, uint8_t first, bool two, uint8_t second);

// Up to kProbeClasses classes of places, told by their first two bytes, each byte by its
// low and its high four bits: a place of class c stands at p when bit c is set in
// low0[t[p] & 15], high0[t[p] >> 4], low1[t[p + 1] & 15] and high1[t[p + 1] >> 4]. A
// class of one first byte and a set of second bytes holds that first byte before every
// byte whose low and high halves each stand in a byte of the set: the set, and a few
// bytes more.
inline constexpr int kProbeClasses = 8;
struct ProbeClasses {
  uint8_t low0[16];
  uint8_t high0[16];
  uint8_t low1[16];
  uint8_t high1[16];
};
// Adds class c: `first`, then a byte of `seconds` (seconds[b] for byte b).
// REQUIRES: 0 <= c < kProbeClasses.
void add_probe_class(ProbeClasses& classes, int c, uint8_t first, const bool (&seconds)[256]);
// The same with a byte of `firsts` first.
void add_probe_class(ProbeClasses& classes, int c, const bool (&firsts)[256],
                     const bool (&seconds)[256]);

// Bytes behind a text's terminator that find_probe_padded may read: a block of the widest
// set, with room to spare.
inline constexpr std::size_t kProbePadding = 64;

// Bytes behind a record's text that copy_short_line may read, and bytes it may write at
// dest (the line, then whatever its block held behind it, before the terminator).
inline constexpr std::size_t kShortLineReach = 128;
inline constexpr std::size_t kShortLineBlock = 64;
// copy_short_line's answer when line n does not lie within the first kShortLineBlock bytes.
inline constexpr std::size_t kNoShortLine = ~std::size_t{0};
// Bytes behind a record's text that line_start may read.
inline constexpr std::size_t kLineStartReach = 64;

// Where a loop stopped in its source and its destination.
struct StripPositions {
  const unsigned char* s;
  unsigned char* d;
};

// The loops of one set. Each find_ loop returns the first position p from `from` on that
// meets its condition; the conditions are written out in scan_conditions.h.
struct SearchLoops {
  LoopSet set;
  // text[p] == first and text[p + span] == last, for p below stop; stop when none.
  // REQUIRES: text[0 .. stop + span) may be read.
  std::size_t (*find_pair)(const unsigned char* text, std::size_t from, std::size_t stop,
                           unsigned char first, unsigned char last, std::size_t span);
  // text[p] is 0, or text[p] == first and (one byte only, or text[p + 1] is `second` or
  // may begin what strip_blanks drops: a byte up to the blank (0x20), or 0x81 0x40).
  // REQUIRES: text[limit] == 0 and text[0 .. limit] may be read.
  std::size_t (*find_stripped)(const unsigned char* text, std::size_t from, std::size_t limit,
                               unsigned char first, unsigned char second, bool two);
  // text[p] is 0, or one of the terms begins at p.
  // REQUIRES: as for find_stripped.
  std::size_t (*find_probe)(const unsigned char* text, std::size_t from, std::size_t limit,
                            const ProbeTerms& terms);
  // text[p] is 0, or a place of one of the classes stands at p. Null where the set has no
  // byte shuffles to tell the classes with.
  // REQUIRES: as for find_probe.
  std::size_t (*find_classes)(const unsigned char* text, std::size_t from, std::size_t limit,
                              const ProbeClasses& classes);
  // text[p] is 0, or one of the terms (all of two bytes) begins at p and a place of one of
  // the classes stands at p + 2, its bytes there read only up to text[limit] (those
  // beyond count as any). Null where the set has no byte shuffles.
  // REQUIRES: as for find_probe; terms.singles == 0.
  std::size_t (*find_probe_then)(const unsigned char* text, std::size_t from, std::size_t limit,
                                 const ProbeTerms& terms, const ProbeClasses& classes);
  // As find_probe, in whole blocks also past the end of a short text (a field line).
  // REQUIRES: text[limit] == 0 and text[0 .. limit + kProbePadding] may be read.
  std::size_t (*find_probe_padded)(const unsigned char* text, std::size_t from,
                                   std::size_t limit, const ProbeTerms& terms);
  // As find_probe, but only where a character begins, the characters walked from `from`
  // (a character start); the zero byte is found wherever it stands.
  // REQUIRES: as for find_probe.
  std::size_t (*find_probe_starts)(const unsigned char* text, std::size_t from,
                                   std::size_t limit, const ProbeTerms& terms);
  // strip_blanks from a character start, in blocks while a block and the byte behind it
  // lie before `end`; returns the character start where strip_bytes goes on.
  StripPositions (*strip_blocks)(const unsigned char* s, unsigned char* d,
                                 const unsigned char* end);
  // copy_record_line for a line that lies within the first kShortLineBlock bytes of the
  // text (its line end there too): copies it to dest with its terminator and returns its
  // length, the same as copy_record_line gives; kNoShortLine for any other line, which
  // copy_record_line then copies. `held` is the length of the text.
  // REQUIRES: text[0 .. kShortLineReach) may be read, dest[0 .. kShortLineBlock] written.
  std::size_t (*copy_short_line)(char* dest, const char* text, std::size_t held, unsigned n);
  // record_line_start (text.h): where line n of a text of `held` bytes starts.
  // REQUIRES: text[0 .. held + kLineStartReach) may be read.
  std::size_t (*line_start)(const char* text, std::size_t held, unsigned n);
  // The four data file header slots at p, those of the usual form (blanks, then digits;
  // no digit behind them): bit k set when slot k is one, out[k] its value less 1 (as the
  // header parse gives it). Null where the set has none: the slots are parsed one by one.
  // REQUIRES: p[0 .. 32] may be read.
  unsigned (*parse_slots)(const char* p, int32_t out[4]);
};

// "portable", "sse2", "avx2".
[[nodiscard]] const char* loop_set_name(LoopSet set);
// Whether this program was built with the set and this processor runs it.
[[nodiscard]] bool loop_set_available(LoopSet set);
// Why a set is not available ("" when it is), for the tests that skip it.
[[nodiscard]] const char* loop_set_missing(LoopSet set);
// REQUIRES: loop_set_available(set).
[[nodiscard]] const SearchLoops& search_loops_for(LoopSet set);
// The set in use: the widest available one, no wider than VELDOR_LOOPS names.
[[nodiscard]] LoopSet chosen_loop_set();
[[nodiscard]] const SearchLoops& search_loops();

}  // namespace veldor
