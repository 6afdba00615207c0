// Each loop set's scans against the conditions they are written for, one byte position
// at a time, on random texts of the few bytes the conditions care about: every block
// boundary, every start position, texts in buffers of exactly the size a loop may read.
// A set this processor cannot run is skipped, by name, with the reason.
#include "text/loops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "text/match_reference.h"
#include "text/scan_conditions.h"
#include "text/text.h"

namespace veldor {
namespace {

class ScanLoops : public ::testing::TestWithParam<LoopSet> {
 protected:
  void SetUp() override {
    if (!loop_set_available(GetParam())) GTEST_SKIP() << loop_set_missing(GetParam());
  }
  const SearchLoops& loops() const { return search_loops_for(GetParam()); }

  // Bytes the conditions look for, and others.
  unsigned char pick_byte() {
    static const unsigned char kBytes[] = {'A', 'B', 0x81, 0x40, 0x83, ' ', '\r', '\n', 0, 0xFF};
    return kBytes[pick(sizeof kBytes)];
  }
  std::vector<unsigned char> text(std::size_t length, bool zeros) {
    std::vector<unsigned char> t(length);
    for (unsigned char& c : t) {
      do c = pick_byte(); while (c == 0 && !zeros);
    }
    return t;
  }
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  // One to kProbeTerms terms of one or two of those bytes, none of them zero.
  ProbeTerms probe_terms() {
    ProbeTerms terms{};
    for (int k = 1 + static_cast<int>(pick(kProbeTerms)); k > 0; --k) {
      uint8_t first = 0, second = 0;
      do first = pick_byte(); while (first == 0);
      const bool two = pick(3) != 0;
      if (two) do second = pick_byte(); while (second == 0);
      add_probe_term(terms, first, two, second);
    }
    return terms;
  }

 private:
  std::mt19937 random_{20261221};
};

INSTANTIATE_TEST_SUITE_P(Sets, ScanLoops,
                         ::testing::Values(LoopSet::kPortable, LoopSet::kSse2, LoopSet::kAvx2),
                         [](const ::testing::TestParamInfo<LoopSet>& set) {
                           return std::string(loop_set_name(set.param));
                         });

TEST_P(ScanLoops, FindPairMeetsItsCondition) {
  for (int i = 0; i < 20000; ++i) {
    const std::size_t span = 1 + pick(6);
    const std::size_t stop = pick(150);
    const std::vector<unsigned char> t = text(stop + span, true);  // exactly what is read
    const unsigned char first = pick_byte(), last = pick_byte();
    const std::size_t from = pick(stop + 1);
    ASSERT_EQ(loops().find_pair(t.data(), from, stop, first, last, span),
              find_pair_bytes(t.data(), from, stop, first, last, span))
        << "stop " << stop << " span " << span << " from " << from;
  }
}

TEST_P(ScanLoops, FindStrippedMeetsItsCondition) {
  for (int i = 0; i < 20000; ++i) {
    const std::size_t limit = pick(150);
    std::vector<unsigned char> t = text(limit + 1, pick(4) == 0);
    t[limit] = 0;
    const unsigned char first = pick_byte(), second = pick_byte();
    const bool two = pick(4) != 0;
    const std::size_t from = pick(limit + 1);
    ASSERT_EQ(loops().find_stripped(t.data(), from, limit, first, second, two),
              find_stripped_bytes(t.data(), from, first, second, two))
        << "limit " << limit << " from " << from;
  }
}

// The probe scan, and its padded form, whose reads past the terminator (bytes of every
// kind there) never change what it finds.
TEST_P(ScanLoops, FindProbeMeetsItsCondition) {
  for (const bool padded : {false, true}) {
    SCOPED_TRACE(padded ? "padded" : "plain");
    for (int i = 0; i < 20000; ++i) {
      const std::size_t limit = pick(150);
      // Exactly what may be read.
      std::vector<unsigned char> t = text(limit + 1 + (padded ? kProbePadding : 0), true);
      const bool zeros = pick(4) == 0;  // zero bytes before the terminator now and then
      for (std::size_t k = 0; k < limit; ++k) {
        if (t[k] == 0 && !zeros) t[k] = 'A';
      }
      t[limit] = 0;
      const ProbeTerms terms = probe_terms();
      const std::size_t from = pick(limit + 1);
      const auto scan = padded ? loops().find_probe_padded : loops().find_probe;
      ASSERT_EQ(scan(t.data(), from, limit, terms), find_probe_bytes(t.data(), from, terms))
          << "limit " << limit << " from " << from << " terms " << terms.count;
    }
  }
}

// A class holds its first byte before every second byte whose two halves stand in its
// set, so a little more than the set (C1 2D and C1 B0 bring C1 20 and C1 BD with them).
TEST(ProbeClasses, HoldTheirBytesAndTheHalvesCrossed) {
  ProbeClasses classes{};
  bool dash[256] = {};
  dash[0x2D] = dash[0xB0] = true;
  add_probe_class(classes, 0, 0xC1, dash);
  bool te[256] = {};
  te[0x65] = true;
  add_probe_class(classes, 7, 0x83, te);
  struct Case { unsigned char first, second; bool in; };
  const Case cases[] = {
      {0xC1, 0x2D, true}, {0xC1, 0xB0, true}, {0xC1, 0x20, true}, {0xC1, 0xBD, true},
      {0xC1, 0x41, false}, {0xC2, 0x2D, false}, {0x83, 0x65, true}, {0x83, 0x60, false},
      {0x83, 0x2D, false}, {0xC1, 0x65, false},
  };
  for (const Case& c : cases) {
    const unsigned char t[] = {c.first, c.second, 0};
    EXPECT_EQ(classes_at(t, 0, classes), c.in) << int{c.first} << " " << int{c.second};
  }
}

TEST_P(ScanLoops, FindClassesMeetsItsCondition) {
  if (loops().find_classes == nullptr) GTEST_SKIP() << "this set has no byte shuffles";
  for (int i = 0; i < 20000; ++i) {
    const std::size_t limit = pick(150);
    std::vector<unsigned char> t = text(limit + 1, pick(4) == 0);
    t[limit] = 0;
    ProbeClasses classes{};
    for (int c = static_cast<int>(pick(kProbeClasses + 1)); c > 0; --c) {
      bool seconds[256] = {};
      for (int k = static_cast<int>(pick(4)); k > 0; --k) seconds[pick_byte()] = true;
      add_probe_class(classes, static_cast<int>(pick(kProbeClasses)), pick_byte(), seconds);
    }
    const std::size_t from = pick(limit + 1);
    ASSERT_EQ(loops().find_classes(t.data(), from, limit, classes),
              find_classes_bytes(t.data(), from, classes))
        << "limit " << limit << " from " << from;
  }
}

// Terms of two bytes, then classes of the two bytes behind them, read no further than the
// text's terminator.
TEST_P(ScanLoops, FindProbeThenMeetsItsCondition) {
  if (loops().find_probe_then == nullptr) GTEST_SKIP() << "this set has no byte shuffles";
  for (int i = 0; i < 20000; ++i) {
    const std::size_t limit = pick(150);
    std::vector<unsigned char> t = text(limit + 1, pick(4) == 0);  // exactly what is read
    t[limit] = 0;
    ProbeTerms terms{};
    for (int k = 1 + static_cast<int>(pick(kProbeTerms)); k > 0; --k) {
      uint8_t first = 0, second = 0;
      do first = pick_byte(); while (first == 0);
      do second = pick_byte(); while (second == 0);
      add_probe_term(terms, first, true, second);
    }
    ProbeClasses classes{};
    for (int c = static_cast<int>(pick(kProbeClasses + 1)); c > 0; --c) {
      bool firsts[256] = {}, seconds[256] = {};
      for (int k = 1 + static_cast<int>(pick(3)); k > 0; --k) firsts[pick_byte()] = true;
      for (int k = static_cast<int>(pick(4)); k > 0; --k) seconds[pick_byte()] = true;
      add_probe_class(classes, static_cast<int>(pick(kProbeClasses)), firsts, seconds);
    }
    const std::size_t from = pick(limit + 1);
    ASSERT_EQ(loops().find_probe_then(t.data(), from, limit, terms, classes),
              find_probe_then_bytes(t.data(), from, limit, terms, classes))
        << "limit " << limit << " from " << from << " terms " << terms.count;
  }
}

// The probe scan at character starts, from a character start: texts dense in lead bytes,
// now and then with a run of them longer than a 64-byte step, so that pairs cross the
// steps in both phases and a step may hold lead bytes only.
TEST_P(ScanLoops, FindProbeStartsMeetsItsCondition) {
  for (int i = 0; i < 20000; ++i) {
    const std::size_t limit = pick(300);
    std::vector<unsigned char> t = text(limit + 1, pick(4) == 0);
    if (limit > 0 && pick(3) == 0) {
      const std::size_t run = std::min(limit, 60 + pick(80));
      const std::size_t at = pick(limit - run + 1);
      for (std::size_t k = at; k < at + run; ++k) t[k] = pick(2) == 0 ? 0x83 : 0x81;
    }
    t[limit] = 0;
    const ProbeTerms terms = probe_terms();
    std::vector<std::size_t> starts;  // the characters walked from the start
    for (std::size_t p = 0; p < limit && t[p] != 0; p += lead_byte(t[p]) && t[p + 1] != 0 ? 2 : 1)
      starts.push_back(p);
    starts.push_back(limit);
    const std::size_t from = starts[pick(starts.size())];
    ASSERT_EQ(loops().find_probe_starts(t.data(), from, limit, terms),
              find_probe_starts_bytes(t.data(), from, terms))
        << "limit " << limit << " from " << from << " terms " << terms.count;
  }
}

// A short line is copied as copy_record_line copies it, or left to it; bytes past the text
// (which the blocks read) never change the answer.
TEST_P(ScanLoops, CopyShortLineAsCopyRecordLine) {
  if (loops().copy_short_line == nullptr) GTEST_SKIP() << "this set copies no short lines";
  static const unsigned char kBytes[] = {'\n', '\r', 'A', 0x83, 0x0A, 0x0D, ' ', 0};
  int copied = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::size_t held = pick(160);
    std::vector<unsigned char> t(held + kShortLineReach);  // exactly what may be read
    for (unsigned char& c : t) c = pick(3) == 0 ? kBytes[pick(2)] : kBytes[2 + pick(6)];
    const unsigned n = static_cast<unsigned>(pick(12));
    const char* text = reinterpret_cast<const char*>(t.data());
    char want[1001];
    const std::size_t want_length =
        copy_record_line(want, text, text + held, static_cast<uint16_t>(n));
    std::vector<char> got(kShortLineBlock + 1, 'x');
    const std::size_t length = loops().copy_short_line(got.data(), text, held, n);
    if (length == kNoShortLine) continue;
    ++copied;
    ASSERT_EQ(length, want_length) << "held " << held << " line " << n;
    ASSERT_EQ(std::string(got.data(), length + 1), std::string(want, want_length + 1))
        << "held " << held << " line " << n;
  }
  EXPECT_GT(copied, 5000);  // most lines here are short enough
}

// Line starts as the byte-at-a-time search finds them: lines short and long, a line end
// on every block boundary, texts past the 8000 bytes looked through, the bytes behind the
// text (which the blocks read) full of line ends.
TEST_P(ScanLoops, LineStartAsRecordLineStart) {
  for (int i = 0; i < 20000; ++i) {
    const bool big = pick(40) == 0;
    const std::size_t held = big ? 7900 + pick(300) : pick(400);
    const std::size_t density = 1 + pick(big ? 200 : 40);  // one byte in so many is an LF
    std::vector<char> t(held + kLineStartReach, '\n');     // exactly what may be read
    for (std::size_t k = 0; k < held; ++k) t[k] = pick(density) == 0 ? '\n' : pick(2) ? 'A' : '\r';
    const unsigned n = static_cast<unsigned>(pick(big ? 100 : 30));
    ASSERT_EQ(loops().line_start(t.data(), held, n), record_line_start(t.data(), held, n))
        << "held " << held << " line " << n;
  }
}

TEST_P(ScanLoops, StripBlocksKeepTheCharacterRule) {
  for (int i = 0; i < 20000; ++i) {
    const std::vector<unsigned char> raw = text(pick(120), false);
    std::vector<unsigned char> src(raw);
    src.push_back(0);
    const std::string want = strip_reference(reinterpret_cast<const char*>(src.data()));
    // Into another buffer and in place.
    std::vector<unsigned char> dest(src.size());
    for (unsigned char* d : {dest.data(), src.data()}) {
      const StripPositions blocks = loops().strip_blocks(src.data(), d, src.data() + raw.size());
      *strip_bytes(blocks.s, blocks.d, src.data() + raw.size()).d = 0;
      ASSERT_STREQ(reinterpret_cast<const char*>(d), want.c_str())
          << ::testing::PrintToString(std::string(raw.begin(), raw.end()));
    }
  }
}

}  // namespace
}  // namespace veldor
