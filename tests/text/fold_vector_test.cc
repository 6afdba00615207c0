// The block loops of the fold engine against the literal group scan: random texts of
// every kind of character at many lengths and positions, in place and not, with each
// block loop and with the scalar loop alone. A block loop this processor cannot run is
// skipped, by name.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "text/fold_engine.h"
#include "text/fold_tables.h"
#include "text/fold_vector.h"
#include "text/loops.h"

namespace veldor {
namespace {

bool lead_byte(int c) { return fold_lead_byte(static_cast<unsigned char>(c)); }

// Keys of a stored table, and the first character of each (which is what makes a
// character begin a longer key).
std::vector<std::string> keys_of(const FoldTable& table) {
  std::vector<std::string> keys;
  const FoldGroupStarts starts = fold_group_starts(table);
  for (int g = 0; g < kFoldGroups; ++g)
    for (std::size_t at = starts.offset[g]; at < table.size && table.bytes[at] != 0;
         at += kFoldRowSize) {
      std::string key;
      for (std::size_t i = 0; i < 4 && table.bytes[at + i] != ' '; ++i)
        key += static_cast<char>(table.bytes[at + i]);
      keys.push_back(key);
      keys.push_back(key.substr(0, lead_byte(static_cast<unsigned char>(key[0])) ? 2 : 1));
    }
  return keys;
}

// Random texts: plain and changed characters of both widths, keys and their first
// characters, blanks, and lead bytes out of place (before another lead byte, or last).
class TextMaker {
 public:
  TextMaker(const FoldTable& table, uint32_t seed) : keys_(keys_of(table)), random_(seed) {}

  std::string make(std::size_t length) {
    std::string text;
    while (text.size() < length) {
      switch (pick(10)) {
        case 0: text += static_cast<char>(1 + pick(255)); break;  // any byte
        case 1: case 2: text += keys_[pick(keys_.size())]; break;
        case 3: text += pick(2) ? " " : "\r\n"; break;
        case 4: {  // a two-byte character of a common lead byte, any second byte
          static const char kLeads[] = {'\x81', '\x82', '\x83', '\x88', '\x93', '\xE0'};
          text += kLeads[pick(sizeof kLeads)];
          text += static_cast<char>(1 + pick(255));
          break;
        }
        case 5: {  // any lead byte, a usual second byte
          const int lead = 0x81 + static_cast<int>(pick(63));
          text += static_cast<char>(lead <= 0x9F ? lead : lead + 0x40);
          text += static_cast<char>(0x40 + pick(0xBD));
          break;
        }
        default: {  // a run of one-byte characters
          for (std::size_t n = 1 + pick(8); n > 0; --n) {
            int c;
            do c = 1 + static_cast<int>(pick(255)); while (lead_byte(c));
            text += static_cast<char>(c);
          }
        }
      }
    }
    text.resize(length);  // may cut a pair, leaving a lone lead byte last
    return text;
  }

  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }

 private:
  std::vector<std::string> keys_;
  std::mt19937 random_;
};

// Folds text placed `offset` bytes into a buffer that ends at its terminator (so that a
// read past it is caught), into a separate buffer at another offset and in place.
void expect_folds_as_reference(const FoldTable& table, const FoldEngine& engine,
                               const std::string& text, std::size_t offset,
                               std::size_t dest_offset) {
  std::vector<char> want(text.size() + 1);
  fold_reference(table, want.data(), text.c_str());
  std::vector<char> src(offset + text.size() + 1);
  std::memcpy(src.data() + offset, text.c_str(), text.size() + 1);
  std::vector<char> dest(dest_offset + text.size() + 1, '\x7F');
  const std::size_t want_length = std::strlen(want.data());
  const char* end = engine.apply(dest.data() + dest_offset, src.data() + offset);
  ASSERT_STREQ(dest.data() + dest_offset, want.data())
      << "length " << text.size() << ", text " << ::testing::PrintToString(text);
  ASSERT_EQ(end, dest.data() + dest_offset + want_length) << "the terminator it reports";
  end = engine.apply(src.data() + offset, src.data() + offset);
  ASSERT_STREQ(src.data() + offset, want.data())
      << "in place, length " << text.size() << ", text " << ::testing::PrintToString(text);
  ASSERT_EQ(end, src.data() + offset + want_length) << "in place, the terminator it reports";
}

// A table that uses every part of the block tables: lead bytes whose rows no window
// covers at once, a lone exception, a lead byte with more exceptions than slots, pairs
// to nothing, to one byte, to two bytes and to a two-byte character, one-byte rows, and
// keys of more than one character going on with a pair, a byte or a lone lead byte.
const unsigned char kWideTable[] = {
    '\r', ' ', ' ', ' ', ' ', ' ',        // group 0: CR removed
    '!', ' ', ' ', ' ', '?', ' ',
    0x00,
    'a', 'b', ' ', ' ', 'Z', ' ',         // group 1: ab before a
    'a', ' ', ' ', ' ', 'A', ' ',
    'q', ' ', ' ', ' ', ' ', ' ',         // q removed
    0x00,
    0x81, 0x40, ' ', ' ', ' ', ' ',       // group 2
    0x81, 0xFC, ' ', ' ', '-', ' ',
    0x00,
    0x82, 0x60, ' ', ' ', 'A', 'A',       // group 3
    0x82, 0x61, ' ', ' ', 0x88, 0x9F,
    0x00,
    0x83, 0x65, 0x83, 0x42, 'T', ' ',     // group 4
    0x83, 0x41, ' ', ' ', 0xB1, ' ',
    0x00,
    0x84, 0x50, 'a', ' ', 'P', ' ',       // group 5: keys going on with one byte
    0x84, 0x50, ' ', ' ', 'p', ' ',
    0x85, 0x40, 0x88, ' ', 'q', ' ',      // ... with a lead byte alone
    0x84, 0x40, ' ', ' ', 'x', ' ',       // 0x84-0x87 with rows far apart
    0x84, 0x41, ' ', ' ', ' ', ' ',
    0x84, 0xC8, ' ', ' ', 'y', 'y',
    0x84, 0xFC, ' ', ' ', 0x84, 0x40,
    0x85, 0x40, ' ', ' ', 'x', ' ',       // no window covers all three
    0x85, 0x95, ' ', ' ', 'y', ' ',
    0x85, 0xEA, ' ', ' ', 'z', ' ',
    0x86, 0x50, ' ', ' ', 'u', ' ',
    0x86, 0xD0, ' ', ' ', 'v', ' ',
    0x86, 0xF0, ' ', ' ', 'w', ' ',
    0x87, 0x7F, ' ', ' ', ' ', ' ',
    0x00,
    0xB3, 0xDE, ' ', ' ', 0xCC, 0xDE,     // group 6
    0xA7, ' ', ' ', ' ', 0xB1, ' ',
    0x00,
    0xE0, 0x56, ' ', ' ', 0x91, 0xF2,     // group 7
    0xFC, 0x40, ' ', ' ', 'k', ' ',       // more than a lead byte's exceptions
    0xFC, 0x41, ' ', ' ', 'k', ' ',
    0xFC, 0x42, ' ', ' ', 'k', ' ',
    0x00,
};

struct Case {
  const char* name;
  const FoldTable* table;
};

const FoldTable kWide{kWideTable, sizeof kWideTable};

// Random texts of every length up to 300 at every offset, then long ones (whose end the
// block loop looks for a window of some kilobytes at a time), through each engine.
void expect_random_texts_fold_as_reference(const Case& c,
                                           std::initializer_list<const FoldEngine*> engines) {
  TextMaker maker(*c.table, 20261220);
  for (int i = 0; i < 3000; ++i) {
    const std::size_t length = maker.pick(301);
    const std::string text = maker.make(length);
    const auto offset = static_cast<std::size_t>(i % 64);
    const std::size_t dest_offset = maker.pick(64);
    for (const FoldEngine* engine : engines)
      expect_folds_as_reference(*c.table, *engine, text, offset, dest_offset);
    if (::testing::Test::HasFatalFailure()) return;
  }
  for (const std::size_t length : {4095u, 4096u, 4097u, 4160u, 9000u}) {
    const std::string text = maker.make(length);
    for (const FoldEngine* engine : engines) expect_folds_as_reference(*c.table, *engine, text, 1, 0);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

const Case kCases[] = {{"match", &kMatchFoldTable}, {"display", &kDisplayFoldTable},
                       {"wide", &kWide}};

TEST(FoldScalarLoop, EqualsLiteralScanOnRandomTexts) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const FoldEngine scalar(*c.table, FoldLoop::kScalar);
    EXPECT_FALSE(scalar.vectorized());
    expect_random_texts_fold_as_reference(c, {&scalar});
    if (HasFatalFailure()) return;
  }
}

// Every loop set that has a block loop.
class FoldBlockLoop : public ::testing::TestWithParam<LoopSet> {
 protected:
  void SetUp() override {
    if (!loop_set_available(GetParam())) GTEST_SKIP() << loop_set_missing(GetParam());
  }
};

INSTANTIATE_TEST_SUITE_P(Sets, FoldBlockLoop, ::testing::Values(LoopSet::kAvx512),
                         [](const ::testing::TestParamInfo<LoopSet>& set) {
                           return std::string(loop_set_name(set.param));
                         });

TEST_P(FoldBlockLoop, EqualsLiteralScanOnRandomTexts) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const FoldEngine blocks(*c.table, FoldLoop::kBlocks, GetParam());
    const FoldEngine best(*c.table, FoldLoop::kBest, GetParam());
    ASSERT_TRUE(blocks.vectorized());
    ASSERT_TRUE(best.vectorized());
    expect_random_texts_fold_as_reference(c, {&blocks, &best});
    if (HasFatalFailure()) return;
  }
}

// Texts of one repeated kind each, so that blocks hold only that kind and every block
// boundary falls in every place of its characters.
TEST_P(FoldBlockLoop, EqualsLiteralScanOnRunsOfOneKind) {
  const char* const kinds[] = {
      "\x88\x9F",          // 亜: unchanged
      "\x83\x41",          // ア: to one byte
      "\x83\x4B",          // ガ: to two bytes
      "\x81\x40",          // full-width space: removed
      "\xE0\x56",          // 澤: a variant kanji
      "\x83\x65\x83\x42",  // ティ: a key of two characters
      "\x83\x65",          // テ: begins a longer key
      "\x83\x94",          // ヴ
      "\xB3\xDE",          // ｳﾞ
      "a",  " ", "\r\n", "\xB0", "1",
      "\x83\x83",          // a lead byte as second byte
      "\x82\xEE",          // ゐ: beyond the window of its lead byte
      "\x81\x81\x40",      // odd runs of lead bytes
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const FoldEngine engine(*c.table, FoldLoop::kBlocks, GetParam());
    ASSERT_TRUE(engine.vectorized());
    for (const char* kind : kinds) {
      for (const char* prefix : {"", "a", "\x88\x9F", "\x81"}) {
        std::string text = prefix;
        while (text.size() < 200) text += kind;
        for (const std::size_t cut : {63u, 64u, 65u, 127u, 128u, 129u, 190u, 191u, 192u, 193u,
                                      194u, 195u, 196u, 197u, 198u, 199u, 200u})
          expect_folds_as_reference(*c.table, engine, text.substr(0, cut), 0, 0);
        if (HasFatalFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace veldor
