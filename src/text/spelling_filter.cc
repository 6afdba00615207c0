// The spellings of a folded keyword's characters, derived from the fold table's rows,
// and the look at a raw record text with them.
#include "text/spelling_filter.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <limits>
#include <map>

#include "text/characters.h"

namespace veldor {
namespace {

// Bounds of the work spent on one place found; beyond them the record is folded whole.
constexpr std::size_t kLongestRun = 256;   // lead bytes in a row looked back over
constexpr std::size_t kLongestWalk = 128;  // characters walked back
constexpr std::size_t kLongestTerm = 96;
constexpr std::size_t kLongestPass = 16;   // characters that fold to nothing passed over
constexpr std::size_t kOut = 2 * kLongestWalk + kLongestTerm + 32;  // folded bytes looked at
// A probe whose spellings stand more often than once in this many bytes of the sample
// costs more in confirmations than folding the records would.
constexpr std::size_t kWorthwhile = 16;
// What the scan at character starts costs over the plain one, as places found: one in
// this many bytes.
constexpr std::size_t kStartsScanCost = 256;
// A place of a paired probe costs about this many times less than a confirmation when
// what stands there tells it apart.
// A probe is paired only while the spellings of its character and of the next one, put
// together, are no more than this many.
constexpr std::size_t kMostPairSpellings = 32;
// A confirmation (folding ahead of the place, then from a sure step start behind it) costs
// this many halves more than the stop of the scan and the look at the place, and one more
// where the probe is not the term's first character (the fold begins that much further
// back). Weighed so, a word whose pairs are all common is looked for by the pair confirmed
// least often: シーンの 32.8 M instructions, now 18.1 M.
constexpr std::size_t kConfirmWeight = 2;

bool lead(unsigned c) { return fold_lead_byte(c); }

std::size_t char_length(const unsigned char* c) { return lead(c[0]) ? 2 : 1; }

// The same in a zero-terminated text, where a lead byte before the zero byte stands alone.
std::size_t text_char_length(const unsigned char* c) { return lead(c[0]) && c[1] != 0 ? 2 : 1; }

// Whether bytes [0, length) are whole characters: no lead byte is left without its
// second byte.
bool whole_characters(const uint8_t* bytes, std::size_t length) {
  std::size_t i = 0;
  while (i < length) i += lead(bytes[i]) ? 2 : 1;
  return i == length;
}


// Whether the pattern may be read as a range low-high (decimal digits around one
// hyphen-minus), which match_pattern tries when a term is missing.
bool range_shaped(const char* pattern) {
  const char* dash = std::strchr(pattern, '-');
  if (dash == nullptr) return false;
  for (const char* p = pattern; *p != 0; ++p)
    if (p != dash && (*p < '0' || *p > '9')) return false;
  return true;
}

// The terms as match_pattern takes them: the first byte of a term belongs to it, even a
// comma.
std::vector<std::string> split_terms(const char* pattern) {
  std::vector<std::string> terms;
  const char* const end = pattern + std::strlen(pattern);
  const char* term = pattern;
  for (;;) {
    const char* term_end = term;
    if (term < end) {
      term_end = static_cast<const char*>(
          std::memchr(term + 1, ',', static_cast<std::size_t>(end - term - 1)));
      if (term_end == nullptr) term_end = end;
    }
    terms.emplace_back(term, term_end);
    if (term_end == end) return terms;
    term = term_end + 1;
  }
}

// Character starts of w, without a lead byte that ends w (in the folded text its
// character is the text's last byte, or it takes a byte beyond the term with it).
std::vector<std::size_t> character_starts(const std::string& w) {
  std::vector<std::size_t> starts;
  const auto* b = reinterpret_cast<const unsigned char*>(w.data());
  for (std::size_t i = 0; i < w.size(); i += char_length(b + i))
    if (!(lead(b[i]) && i + 1 == w.size())) starts.push_back(i);
  return starts;
}

// Whether bytes [start, start + length) of a piece of folded text of `folded` bytes, which
// begins with a character, are whole characters of the text. The piece is made of whole
// fold steps, each of whole characters, so a lead byte that begins a character has its
// second byte in the piece unless the text ends with it.
bool whole_characters_at(const unsigned char* piece, std::size_t folded, std::size_t start,
                         std::size_t length) {
  std::size_t i = 0;
  while (i < start) i += lead(piece[i]) && i + 1 < folded ? 2 : 1;
  if (i != start) return false;
  while (i < start + length) i += lead(piece[i]) && i + 1 < folded ? 2 : 1;
  return i == start + length;
}

// The start of the character before the one at r, a character start above 0: false when
// that takes looking back further than kLongestRun.
bool previous_start(const unsigned char* t, std::size_t r, std::size_t& prev) {
  if (lead(t[r - 1])) {  // the second byte of a pair (a lead byte never stands alone here)
    if (r < 2) return false;
    prev = r - 2;
    return true;
  }
  // A byte that is not a lead byte ends a character. It is one by itself unless the lead
  // bytes in a row before it are odd in number: then the last of them begins its pair.
  std::size_t run = 0;
  while (run < r - 1 && lead(t[r - 2 - run]))
    if (++run > kLongestRun) return false;
  prev = run % 2 == 0 ? r - 1 : r - 2;
  return true;
}

// Whether n bytes at a equal those at b: a term is a few bytes, too few for a call to
// memcmp to pay.
bool same_bytes(const unsigned char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != static_cast<unsigned char>(b[i])) return false;
  return true;
}

// A character's index in a table of every character.
std::size_t char_index(const unsigned char* c, std::size_t length) {
  return length == 2 ? std::size_t{c[0]} << 8 | c[1] : c[0];
}

}  // namespace

SpellingFilter::SpellingFilter(const FoldTable& table, const FoldEngine& engine,
                               const char* pattern, const SearchLoops& loops)
    : lookups_(engine.lookups()),
      loops_(loops),
      inner_(65536),
      drops_(65536),
      skipped_(65536),
      drop_starts_(65536) {
  bool whole = true;
  std::vector<std::size_t> dropped = {' '};  // the characters that fold to nothing
  for_each_scanned_row(table, [&](const FoldRow& row) {
    whole = whole && row.key_length > 0 && whole_characters(row.key, row.key_length) &&
            whole_characters(row.replacement, row.replacement_length);
    rows_.push_back(row);
    // Every character of a key but its last one: a fold step may go on after it.
    for (std::size_t i = 0; i < row.key_length;) {
      const std::size_t n = char_length(row.key + i);
      if (i + n < row.key_length) inner_[char_index(row.key + i, n)] = true;
      i += n;
    }
    if (row.replacement_length == 0) {
      const std::size_t first = char_length(row.key);
      const std::size_t c = char_index(row.key, first);
      if (row.key_length == first) {
        drops_[c] = true;
        dropped.push_back(c);
      } else {
        drop_starts_[c] = true;
        drop_first_bytes_[row.key[0]] = true;
      }
    }
  });
  drops_[' '] = true;
  // A character that folds to nothing and that no key goes on after is a step of its own;
  // one that a key goes on after may begin a longer step.
  for (const std::size_t c : dropped) {
    if (inner_[c]) {
      drop_starts_[c] = true;
    } else {
      skipped_[c] = true;
    }
    drop_first_bytes_[c < 256 ? c : c >> 8] = true;
  }
  terms_ = split_terms(pattern);
  usable_ = whole && !range_shaped(pattern);
  for (const std::string& term : terms_)
    usable_ = usable_ && !term.empty() && term.size() <= kLongestTerm;
}

bool SpellingFilter::probe_for(std::size_t term, std::size_t at, Probe& probe) const {
  const std::string& w = terms_[term];
  const auto* c = reinterpret_cast<const unsigned char*>(w.data() + at);
  const std::size_t length = char_length(c);
  // The character itself (copied as it stands), and the key of every row whose
  // replacement holds it as one of its characters; each looked for by its first one or
  // two bytes.
  std::vector<std::string> firsts = {std::string(reinterpret_cast<const char*>(c), length)};
  for (const FoldRow& row : rows_) {
    for (std::size_t i = 0; i < row.replacement_length; i += char_length(row.replacement + i)) {
      if (char_length(row.replacement + i) == length &&
          std::memcmp(row.replacement + i, c, length) == 0) {
        firsts.emplace_back(reinterpret_cast<const char*>(row.key), row.key_length < 2 ? 1 : 2);
        break;
      }
    }
  }
  probe = Probe{term, at, {}, {}, {}, false, 0, {}, {}, {}, {}, {}, false, {}, false, 0, {}};
  if (!scan_for(firsts, probe)) return false;
  pair_with_next(probe);
  if (probe.paired) {
    // Only the spellings the next character can follow are looked for.
    firsts.clear();
    for (std::size_t k = 0; k < probe.spelling_count; ++k) {
      const Spelling& spelling = probe.spellings[k];
      firsts.emplace_back(reinterpret_cast<const char*>(spelling.key),
                          spelling.length < 2 ? 1 : 2);
    }
    if (!scan_for(firsts, probe)) return false;
  }
  return true;
}

bool SpellingFilter::classify_behind(Probe& probe) const {
  // Every spelling two bytes that the next character follows: the scan's terms are theirs.
  for (std::size_t k = 0; k < probe.spelling_count; ++k)
    if (probe.spellings[k].length != 2 || !probe.spellings[k].follow) return false;
  if (probe.scan.singles != 0 || probe.next_count + 1 > kProbeClasses) return false;
  bool any[256];
  std::fill(std::begin(any), std::end(any), true);
  probe.classes = ProbeClasses{};
  for (std::size_t k = 0; k < probe.next_count; ++k) {
    const Spelling& next = probe.nexts[k];
    bool second[256] = {};
    if (next.length >= 2) second[next.key[1]] = true;
    add_probe_class(probe.classes, static_cast<int>(k), next.key[0],
                    next.length >= 2 ? second : any);
  }
  bool drops[256] = {};
  for (int b = 1; b < 256; ++b) drops[b] = drop_first_bytes_[b];
  add_probe_class(probe.classes, static_cast<int>(probe.next_count), drops, any);
  probe.then = true;
  return true;
}

void SpellingFilter::classify(Probe& probe) const {
  static_assert(kMostSpellings <= kProbeClasses, "a class for every spelling");
  // The first bytes of what may stand behind a spelling the next character follows.
  bool behind[256] = {};
  for (int b = 1; b < 256; ++b)
    behind[b] = probe.next_singles[b] || probe.next_firsts[b] || drop_first_bytes_[b];
  bool any[256];
  std::fill(std::begin(any), std::end(any), true);
  probe.classes = ProbeClasses{};
  for (std::size_t k = 0; k < probe.spelling_count; ++k) {
    const Spelling& spelling = probe.spellings[k];
    const int c = static_cast<int>(k);
    if (spelling.length >= 2) {
      bool second[256] = {};
      second[spelling.key[1]] = true;
      add_probe_class(probe.classes, c, spelling.key[0], second);
    } else {
      add_probe_class(probe.classes, c, spelling.key[0], spelling.follow ? behind : any);
    }
  }
  probe.classed = true;
}

bool SpellingFilter::scan_for(const std::vector<std::string>& firsts, Probe& probe) {
  probe.scan = ProbeTerms{};
  probe.singles = {};
  probe.pairs.reset();
  for (const std::string& f : firsts) {
    bool covered = false;  // by a one-byte first, or already there
    for (const std::string& g : firsts)
      if (g.size() == 1 && f.size() == 2 && g[0] == f[0]) covered = true;
    for (int k = 0; k < probe.scan.count; ++k)
      if (probe.scan.first[k] == static_cast<uint8_t>(f[0]) &&
          probe.scan.two[k] == (f.size() == 2) &&
          (f.size() == 1 || probe.scan.second[k] == static_cast<uint8_t>(f[1])))
        covered = true;
    if (covered) continue;
    if (probe.scan.count == kProbeTerms) return false;
    add_probe_term(probe.scan, static_cast<uint8_t>(f[0]), f.size() == 2,
                   f.size() == 2 ? static_cast<uint8_t>(f[1]) : 0);
  }
  probe.singles[0] = true;  // the end of the text
  for (int k = 0; k < probe.scan.count; ++k) {
    const uint8_t first = probe.scan.first[k];
    if (probe.scan.two[k]) {
      probe.pairs.set(first + 256u * probe.scan.second[k]);
    } else {
      probe.singles[first] = true;
    }
  }
  return true;
}

void SpellingFilter::pair_with_next(Probe& probe) const {
  const std::string& w = terms_[probe.term];
  const auto* term = reinterpret_cast<const unsigned char*>(w.data());
  const unsigned char* c = term + probe.at;
  const std::size_t length = char_length(c);
  const std::size_t next_at = probe.at + length;
  // A lone lead byte that ends the term is no character of its own.
  if (next_at >= w.size() || (lead(term[next_at]) && next_at + 1 == w.size())) return;
  const unsigned char* next = term + next_at;
  const std::size_t next_length = char_length(next);
  const auto same_char = [](const uint8_t* a, std::size_t a_length, const unsigned char* b,
                            std::size_t b_length) {
    return a_length == b_length && std::memcmp(a, b, a_length) == 0;
  };
  const auto add = [&](const uint8_t* key, std::size_t key_length, bool follow) {
    if (probe.spelling_count == kMostSpellings) return false;
    uint8_t& beginning = probe.beginning[key[0]];
    beginning = static_cast<uint8_t>(beginning | 1u << probe.spelling_count);
    Spelling& spelling = probe.spellings[probe.spelling_count++];
    std::memcpy(spelling.key, key, key_length);
    spelling.length = static_cast<uint8_t>(key_length);
    spelling.follow = follow;
    return true;
  };
  const auto add_next = [&](const uint8_t* key, std::size_t key_length) {
    if (probe.next_count < kMostSpellings) {
      Spelling& spelling = probe.nexts[probe.next_count];
      std::memcpy(spelling.key, key, std::min<std::size_t>(key_length, sizeof spelling.key));
      spelling.length = static_cast<uint8_t>(key_length);
      spelling.follow = true;
    }
    if (probe.next_count <= kMostSpellings) ++probe.next_count;
    if (key_length == 1) {
      probe.next_singles[key[0]] = true;
    } else {
      probe.next_pairs.set(key[0] + 256u * key[1]);
      probe.next_firsts[key[0]] = true;
    }
  };
  // The probe character's spellings: copied as it stands (the next character behind
  // it), and every row whose replacement holds it, where the next character stands
  // behind it in the replacement or begins behind the row's key.
  if (!add(c, length, true)) return;
  std::size_t followed = 1;  // spellings the next character must follow
  for (const FoldRow& row : rows_) {
    const uint8_t* r = row.replacement;
    for (std::size_t i = 0; i < row.replacement_length; i += char_length(r + i)) {
      const std::size_t n = char_length(r + i);
      if (!same_char(r + i, n, c, length)) continue;
      const std::size_t after = i + n;
      if (after == row.replacement_length) {
        if (!add(row.key, row.key_length, true)) return;
        ++followed;
      } else if (same_char(r + after, char_length(r + after), next, next_length)) {
        if (!add(row.key, row.key_length, false)) return;
      }
    }
  }
  // What may begin the next character: itself and the key of every row whose replacement
  // begins with it (what folds to nothing in between is passed over: next_follows).
  std::size_t next_spellings = 1;
  add_next(next, next_length);
  for (const FoldRow& row : rows_) {
    if (row.replacement_length != 0 &&
        same_char(row.replacement, char_length(row.replacement), next, next_length)) {
      add_next(row.key, row.key_length);
      ++next_spellings;
    }
  }
  const std::size_t literals = followed * next_spellings + (probe.spelling_count - followed);
  probe.paired = literals <= kMostPairSpellings;
}

bool SpellingFilter::pair_at(const Probe& probe, const unsigned char* t, std::size_t p) const {
  // Only the spellings that begin with the byte there.
  for (unsigned m = probe.beginning[t[p]]; m != 0; m &= m - 1) {
    const Spelling& spelling = probe.spellings[static_cast<std::size_t>(__builtin_ctz(m))];
    // The key's bytes are not 0, so the text's end is not passed.
    std::size_t i = 1;
    while (i < spelling.length && t[p + i] == spelling.key[i]) ++i;
    if (i < spelling.length) continue;
    if (!spelling.follow || next_follows(probe, t, p + i)) return true;
  }
  return false;
}

bool SpellingFilter::next_follows(const Probe& probe, const unsigned char* t, std::size_t r) const {
  for (std::size_t passed = 0; passed < kLongestPass; ++passed) {
    const unsigned c = t[r];
    if (probe.next_singles[c] || (c != 0 && probe.next_pairs[c + 256u * t[r + 1]])) return true;
    // Most characters there neither begin the next one nor fold to nothing (nor does the
    // text's end).
    if (!drop_first_bytes_[c]) return false;
    const std::size_t n = text_char_length(t + r);
    const std::size_t index = char_index(t + r, n);
    // Passed over when it is a step that puts out nothing; a longer step that may put out
    // nothing may be followed by anything.
    if (!skipped_[index]) return drop_starts_[index];
    r += n;
  }
  return true;  // the confirmation tells
}

template <bool kPadded, int kScan>
[[gnu::always_inline]] inline std::size_t SpellingFilter::find(const Probe& probe,
                                                               const unsigned char* t,
                                                               std::size_t p,
                                                               std::size_t length) const {
  // A padded text is looked through in whole blocks, however short.
  if constexpr (kPadded) return loops_.find_probe_padded(t, p, length, probe.scan);
  // A short text (a field line) is looked through a byte at a time, as the loops do with
  // what is left of a text after their blocks: probe_at's condition by two table look-ups
  // a byte, with no branch but the one that ends the look (taken seldom, so well foreseen
  // however often the spellings' first bytes stand in the text).
  constexpr std::size_t kShort = 64;
  if (length - p >= kShort) {
    if constexpr (kScan == kByClasses) return loops_.find_classes(t, p, length, probe.classes);
    if constexpr (kScan == kThenBehind)
      return loops_.find_probe_then(t, p, length, probe.scan, probe.classes);
    return loops_.find_probe(t, p, length, probe.scan);
  }
  for (; p < length; ++p) {  // t[p + 1] may be read: t[length] is the terminator
    const unsigned one = probe.singles[t[p]];
    const unsigned two = probe.pairs[t[p] + 256u * t[p + 1]];
    if ((one | two) != 0) return p;  // both looked up, one branch
  }
  return length;
}

std::size_t SpellingFilter::find_starts(const Probe& probe, const unsigned char* t, std::size_t p,
                                        std::size_t length) const {
  constexpr std::size_t kShort = 64;  // as in find
  if (length - p >= kShort) return loops_.find_probe_starts(t, p, length, probe.scan);
  for (; p < length; p += text_char_length(t + p)) {
    const unsigned one = probe.singles[t[p]];
    const unsigned two = probe.pairs[t[p] + 256u * t[p + 1]];
    if ((one | two) != 0) return p;
  }
  return length;
}

SpellingFilter::Count SpellingFilter::count_in(const Probe& probe, const unsigned char* sample,
                                               std::size_t length) const {
  Count count{0, 0, 0, 0};
  std::size_t known = 0;  // a character start at or before the next place
  for (std::size_t p = 0;; ++p) {
    if (probe.classed) {
      p = loops_.find_classes(sample, p, length, probe.classes);
    } else if (probe.then) {
      p = loops_.find_probe_then(sample, p, length, probe.scan, probe.classes);
    } else {
      p = loops_.find_probe(sample, p, length, probe.scan);
    }
    if (p >= length) return count;
    if (sample[p] == 0) continue;
    ++count.places;
    // A place inside a character is passed over before the pair is looked at: it counts
    // as paired.
    if (begins_character(sample, known, p)) {
      ++count.at_starts;
      const bool paired = !probe.paired || pair_at(probe, sample, p);
      count.paired += paired ? 1 : 0;
      count.paired_at_starts += paired ? 1 : 0;
      known = p;
    } else {
      ++count.paired;
      known = p + 1;
    }
  }
}

void SpellingFilter::choose(const char* sample, std::size_t length) {
  chosen_ = true;
  probed_ = false;
  if (!usable_) return;
  const auto* s = reinterpret_cast<const unsigned char*>(sample);
  std::map<std::string, Count> counts;  // by character: the same spellings
  std::size_t best = std::numeric_limits<std::size_t>::max();
  std::size_t worth = 0;  // the chosen probe's cost with its confirmations one half each
  // What a probe's confirmations cost more than their halves in the costs below.
  const auto confirms_of = [](std::size_t at, const Count& n) {
    return (kConfirmWeight + (at > 0 ? 1 : 0)) * n.paired_at_starts;
  };
  // The cheapest probe among the characters of every term, each place found costing
  // about the same. The scan at character starts costs as much more as a place in every
  // kStartsScanCost bytes and an eighth of one for every place it passes over (a step
  // that holds one takes a second look), and is worth it where the places inside
  // characters are many. A paired probe's places are confirmed only where the pair may
  // stand; the others cost the stop of the scan and a look at the bytes there.
  for (std::size_t term = 0; term < terms_.size(); ++term) {
    for (const std::size_t at : character_starts(terms_[term])) {
      Probe p;
      if (!probe_for(term, at, p)) continue;
      p.classed = false;  // told below, for the probe chosen
      // The same spellings: the same character, paired with the same next one or not.
      const auto* c = reinterpret_cast<const unsigned char*>(terms_[term].data() + at);
      std::size_t taken = char_length(c);
      if (p.paired) taken += char_length(c + taken);
      std::string key(1, p.paired ? '+' : '-');
      key.append(terms_[term], at, taken);
      auto known = counts.find(key);
      if (known == counts.end()) known = counts.emplace(key, count_in(p, s, length)).first;
      const Count& n = known->second;
      // In halves: a place found costs one (the scan stops there), a place told by the
      // pair there or inside a character one more, a confirmation more (kConfirmWeight).
      const std::size_t confirms = confirms_of(at, n);
      const std::size_t plain_cost = n.places + n.paired + confirms;
      const std::size_t starts_cost = n.at_starts + n.paired_at_starts + confirms +
                                      n.places / 4 + 2 * length / kStartsScanCost;
      const bool starts = p.scan.singles > 0 && starts_cost < plain_cost;
      const std::size_t cost = starts ? starts_cost : plain_cost;
      if (cost < best) {
        probe_ = p;
        probe_starts_ = starts;
        best = cost;
        worth = cost - confirms;
        probed_ = true;
      }
    }
  }
  if (probed_ && length > 0 && worth * kWorthwhile > 2 * length) probed_ = false;
  if (!probed_ || !probe_.paired || loops_.find_classes == nullptr) return;
  // A paired probe's places may be told by their classes: a scan that costs about as much
  // as one for four terms, whatever their number, and that stops only where a spelling's
  // second byte (or what may stand behind a one-byte spelling) is there too. Taken where
  // the scan and its stops cost less so, in instructions: a half of a confirmation (the
  // units above) about 50; a 32-byte block of the scan for terms 4 and 2 a term of one
  // byte, 4 one of two; a block of the classes' scan 21.
  const std::size_t blocks = length / 32;
  const auto singles = static_cast<std::size_t>(probe_.scan.singles);
  const auto pairs = static_cast<std::size_t>(probe_.scan.count) - singles;
  const std::size_t terms_block = 4 + 2 * singles + 4 * pairs;
  const std::size_t terms_cost = 50 * best + blocks * terms_block;
  const auto cost_of = [&](const Probe& p, std::size_t block) {
    const Count n = count_in(p, s, length);
    return 50 * (n.places + n.paired + confirms_of(probe_.at, n)) + blocks * block;
  };
  Probe cheapest = probe_;
  std::size_t cheapest_cost = terms_cost;
  constexpr std::size_t kClassesBlock = 21;
  if (terms_cost > blocks * kClassesBlock) {  // else the classes' scan alone costs more
    Probe classed = probe_;
    classify(classed);
    const std::size_t cost = cost_of(classed, kClassesBlock);
    if (cost < cheapest_cost) {
      cheapest = classed;
      cheapest_cost = cost;
    }
  }
  // Or by the terms, then the classes of the two bytes behind them: a scan of about 11 more
  // a block, that stops only where a spelling of the next character, or what folds to
  // nothing, follows.
  constexpr std::size_t kThenBlock = 11;
  Probe behind = probe_;
  if (loops_.find_probe_then != nullptr && terms_cost > blocks * (terms_block + kThenBlock) &&
      classify_behind(behind)) {
    const std::size_t cost = cost_of(behind, terms_block + kThenBlock);
    if (cost < cheapest_cost) {
      cheapest = behind;
      cheapest_cost = cost;
    }
  }
  if (cheapest_cost < terms_cost) {
    probe_ = cheapest;
    probe_starts_ = false;
  }
}

// Where the probe character can stand in the output of the step that begins at its
// spelling: at its start, or one byte in, as the second of two one-byte characters (a
// step puts out at most two bytes). A term whose character stands further on is found
// at the spelling of the step that puts it out: that step's key (or the character it
// copies) is one of the character's spellings too, and the character stands 0 or 1 bytes
// into its output.
constexpr std::size_t kLastShift = 1;

// Folds from s as from a step start until rest + kLastShift bytes are out (or the text
// ends): enough for the term from byte b on at any of the places the probe character can
// have in the output of its step. Returns the number of bytes out.
std::size_t SpellingFilter::fold_ahead(const unsigned char* s, std::size_t rest,
                                       unsigned char* out) const {
  unsigned char* d = out;
  while (static_cast<std::size_t>(d - out) < rest + kLastShift && *s != 0) {
    const FoldPositions next = fold_step(lookups_, s, d);
    s = next.s;
    d = next.d;
  }
  return static_cast<std::size_t>(d - out);
}

// Whether the term from byte b on stands in `ahead` (fold_ahead's bytes) at one of those
// places. Where no step begins at the spelling, nothing stands there to be found anyway.
bool SpellingFilter::rest_follows(const std::string& w, std::size_t b, const unsigned char* ahead,
                                  std::size_t folded) const {
  const std::size_t rest = w.size() - b;
  for (std::size_t shift = 0; shift <= kLastShift; ++shift)
    if (shift + rest <= folded && same_bytes(ahead + shift, w.data() + b, rest))
      return true;
  return false;
}

SpellingFilter::Place SpellingFilter::confirm(const Probe& probe, const unsigned char* t,
                                              std::size_t q) const {
  const std::string& w = terms_[probe.term];
  const std::size_t b = probe.at;
  unsigned char ahead[kLongestTerm + 4];
  const std::size_t ahead_length = fold_ahead(t + q, w.size() - b, ahead);
  if (!rest_follows(w, b, ahead, ahead_length)) return Place::kNotHere;
  // A surely begun step behind it: the text's start, or behind a character that no key
  // goes on after, with enough characters between that fold to something for the term's
  // b bytes before the probe. First as many as the term has characters there (which most
  // texts spell with as many bytes); where their fold falls short of b bytes (digits
  // before a kanji, a key taking two characters), b of them, each of which puts out one
  // byte at least.
  const auto* term = reinterpret_cast<const unsigned char*>(w.data());
  std::size_t needed = 0;
  for (std::size_t i = 0; i < b; i += char_length(term + i)) ++needed;
  unsigned char out[kOut];
  std::size_t before = 0;
  unsigned char* d = out;
  for (;;) {
    std::size_t r = q, counted = 0, walked = 0;
    while (r > 0) {
      std::size_t prev = 0;
      if (!previous_start(t, r, prev)) return Place::kUnsure;
      const std::size_t c = char_index(t + prev, r - prev);
      if (counted >= needed && !inner_[c]) break;
      if (!drops_[c]) ++counted;
      r = prev;
      if (++walked > kLongestWalk) return Place::kUnsure;
    }
    // Folded from there, the steps must meet the spelling's place (else no step begins
    // there); then on until the term's place is covered.
    d = out;
    const unsigned char* s = t + r;
    while (s < t + q) {
      if (d + 2 > out + kOut) return Place::kUnsure;
      const FoldPositions next = fold_step(lookups_, s, d);
      s = next.s;
      d = next.d;
    }
    if (s != t + q) return Place::kNotHere;
    before = static_cast<std::size_t>(d - out);
    if (before >= b || r == 0) break;
    if (needed >= b) return Place::kUnsure;
    needed = b;
  }
  // The character stands at `before` or, as the second of a step's two, one byte later;
  // the term would begin b bytes before that. The steps from the spelling on are
  // the ones fold_ahead made (a step depends on the text from its start only).
  if (before + ahead_length + 2 > kOut) return Place::kUnsure;
  std::memcpy(d, ahead, ahead_length);
  const std::size_t folded = before + ahead_length;
  for (std::size_t shift = 0; shift <= kLastShift; ++shift) {
    if (before + shift < b) continue;  // before the text's start
    const std::size_t start = before + shift - b;
    if (start + w.size() <= folded && same_bytes(out + start, w.data(), w.size()) &&
        whole_characters_at(out, folded, start, w.size()))
      return Place::kHere;
  }
  return Place::kNotHere;
}

RecordTest SpellingFilter::test(const char* text, const char* limit) const {
  if (!active()) return RecordTest::kFold;  // no probe chosen: nothing of it is read
  if (!probe_.paired) return test_in<false, false>(text, limit);
  if (probe_.classed) return test_in<false, true, kByClasses>(text, limit);
  if (probe_.then) return test_in<false, true, kThenBehind>(text, limit);
  return test_in<false, true>(text, limit);
}

RecordTest SpellingFilter::test_padded(const char* text, const char* limit) const {
  return probe_.paired ? test_in<true, true>(text, limit) : test_in<true, false>(text, limit);
}

template <bool kPadded, bool kPaired, int kScan>
RecordTest SpellingFilter::test_in(const char* text, const char* limit) const {
  if (!active()) return RecordTest::kFold;
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  const auto length = static_cast<std::size_t>(limit - text);
  // A spelling of one byte may stand in many characters as their second byte: such a
  // probe is looked for at character starts only, the characters walked from the text's
  // start, where choose found that cheaper. (A padded field line keeps the plain scan.)
  const bool starts = !kPadded && probe_starts_;
  for (std::size_t p = 0;;) {
    p = starts ? find_starts(probe_, t, p, length) : find<kPadded, kScan>(probe_, t, p, length);
    if (t[p] == 0) return RecordTest::kNoMatch;  // the end of the text
    if (!starts) {
      // A spelling begins a character: the lead bytes in a row before it pair off. (Told
      // before the call: most places found inside a character are a spelling's one byte
      // as the second byte of a pair.)
      std::size_t run = 0;
      while (run < p && lead(t[p - 1 - run]))
        if (++run > kLongestRun) return RecordTest::kFold;
      if (run % 2 != 0) {
        ++p;
        continue;
      }
    }
    // Most places of a paired probe are told by the bytes there.
    if (kPaired && !pair_at(probe_, t, p)) {
      p += starts ? text_char_length(t + p) : 1;
      continue;
    }
    switch (confirm(probe_, t, p)) {
      case Place::kHere:
        return terms_.size() == 1 ? RecordTest::kMatch : RecordTest::kFold;
      case Place::kUnsure:
        return RecordTest::kFold;
      case Place::kNotHere:
        break;
    }
    p += starts ? text_char_length(t + p) : 1;
  }
}

}  // namespace veldor
