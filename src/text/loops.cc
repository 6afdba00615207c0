// The portable loops and the one dispatcher that chooses among the sets.
#include "text/loops.h"

#include <cstdlib>
#include <cstring>

#include "text/loop_sets.h"
#include "text/scan_conditions.h"
#include "text/text.h"

namespace veldor {
namespace {

// The C library's byte search finds the first byte.
std::size_t find_pair_portable(const unsigned char* text, std::size_t from, std::size_t stop,
                               unsigned char first, unsigned char last, std::size_t span) {
  // Each pass jumps to the next `first` byte and tests the byte `span` further on; a miss resumes
  // one byte later. In "abac" with first 'a', last 'c' and span 1, place 0 fails on 'b' and place
  // 2 is returned. The search stays below `stop`, but the test may read up to text[stop - 1 +
  // span].
  for (std::size_t p = from; p < stop; ++p) {
    const void* at = std::memchr(text + p, first, stop - p);
    if (at == nullptr) break;
    p = static_cast<std::size_t>(static_cast<const unsigned char*>(at) - text);
    if (text[p + span] == last) return p;
  }
  return stop;
}

std::size_t find_stripped_portable(const unsigned char* text, std::size_t from, std::size_t,
                                   unsigned char first, unsigned char second, bool two) {
  return find_stripped_bytes(text, from, first, second, two);
}

std::size_t find_probe_portable(const unsigned char* text, std::size_t from, std::size_t,
                                const ProbeTerms& terms) {
  return find_probe_bytes(text, from, terms);
}

std::size_t find_probe_starts_portable(const unsigned char* text, std::size_t from, std::size_t,
                                       const ProbeTerms& terms) {
  return find_probe_starts_bytes(text, from, terms);
}

StripPositions strip_blocks_portable(const unsigned char* s, unsigned char* d,
                                     const unsigned char*) {
  return {s, d};  // no blocks: the byte rule does it all
}

}  // namespace

// Keeps the one-byte terms in [0, singles) and the pairs behind them. With one single and one pair
// held, a new single goes to index 1 and the pair moves to index 2; a new pair is just appended.
void add_probe_term(ProbeTerms& terms, uint8_t first, bool two, uint8_t second) {
  int at = terms.count;
  if (!two) {  // behind the other one-byte terms: the pairs move up a place
    at = terms.singles++;
    // Runs from the top down, so that each pair is copied before its place is overwritten.
    for (int k = terms.count; k > at; --k) {
      terms.first[k] = terms.first[k - 1];
      terms.second[k] = terms.second[k - 1];
      terms.two[k] = terms.two[k - 1];
    }
  }
  terms.first[at] = first;
  terms.second[at] = two ? second : 0;
  terms.two[at] = two;
  ++terms.count;
}

void add_probe_class(ProbeClasses& classes, int c, uint8_t first, const bool (&seconds)[256]) {
  // One bit per class in a byte, so a c above 7 would be lost in the cast and the class would
  // never match.
  const auto bit = static_cast<uint8_t>(1u << c);
  classes.low0[first & 15] |= bit;
  classes.high0[first >> 4] |= bit;
  // The halves are recorded separately, so seconds 0x41 and 0x52 also admit 0x42 and 0x51. A
  // caller must check a place found this way against the real set.
  for (int b = 0; b < 256; ++b) {
    if (!seconds[b]) continue;
    classes.low1[b & 15] |= bit;
    classes.high1[b >> 4] |= bit;
  }
}

void add_probe_class(ProbeClasses& classes, int c, const bool (&firsts)[256],
                     const bool (&seconds)[256]) {
  const auto bit = static_cast<uint8_t>(1u << c);
  for (int b = 0; b < 256; ++b) {
    if (firsts[b]) {
      classes.low0[b & 15] |= bit;
      classes.high0[b >> 4] |= bit;
    }
    if (seconds[b]) {
      classes.low1[b & 15] |= bit;
      classes.high1[b >> 4] |= bit;
    }
  }
}

namespace {

// A caller must test the null loops before calling them.
constexpr SearchLoops kPortable{
    .set = LoopSet::kPortable,
    .find_pair = find_pair_portable,
    .find_stripped = find_stripped_portable,
    .find_probe = find_probe_portable,
    .find_classes = nullptr,
    .find_probe_then = nullptr,
    .find_probe_padded = find_probe_portable,
    .find_probe_starts = find_probe_starts_portable,
    .strip_blocks = strip_blocks_portable,
    .copy_short_line = nullptr,
    .line_start = record_line_start,
    .parse_slots = nullptr,
};

// Indexed by LoopSet value, so the order must follow the enum.
constexpr const char* kNames[kLoopSets] = {"portable", "sse2", "avx2"};

// The widest set VELDOR_LOOPS allows: all of them when it is not set or names no set.
LoopSet widest_allowed() {
  const char* value = std::getenv("VELDOR_LOOPS");
  if (value != nullptr) {
    for (int i = 0; i < kLoopSets; ++i)
      if (std::strcmp(value, kNames[i]) == 0) return static_cast<LoopSet>(i);
  }
  return LoopSet::kAvx2;
}

LoopSet choose() {
  // Tries narrower sets in turn and stops before 0, the portable set, which processor_loops is
  // never asked for. With sse2 named it starts at 1, so AVX2 is not considered.
  for (int i = static_cast<int>(widest_allowed()); i > 0; --i)
    if (processor_loops(static_cast<LoopSet>(i)) != nullptr) return static_cast<LoopSet>(i);
  return LoopSet::kPortable;
}

}  // namespace

const char* loop_set_name(LoopSet set) { return kNames[static_cast<int>(set)]; }

bool loop_set_available(LoopSet set) {
  return set == LoopSet::kPortable || processor_loops(set) != nullptr;
}

const char* loop_set_missing(LoopSet set) {
  return loop_set_available(set) ? "" : processor_lacks(set);
}

const SearchLoops& search_loops_for(LoopSet set) {
  // A set that is not available falls back to the portable loops, whose `set` field then differs
  // from the one asked for.
  const SearchLoops* loops = set == LoopSet::kPortable ? nullptr : processor_loops(set);
  return loops != nullptr ? *loops : kPortable;
}

LoopSet chosen_loop_set() {
  // Initialized once, even with several threads calling; later changes to the environment variable
  // have no effect.
  static const LoopSet set = choose();
  return set;
}

const SearchLoops& search_loops() {
  static const SearchLoops& loops = search_loops_for(chosen_loop_set());
  return loops;
}

}  // namespace veldor
