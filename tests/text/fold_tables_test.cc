// The stored fold tables and the fast engine built from them: shape, known codes, and
// equality of the fast path with the literal group scan.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "text/fold_engine.h"
#include "text/fold_engine_data.h"
#include "text/fold_tables.h"
#include "support/sjis.h"

namespace veldor {
namespace {

using testing::sj;
using testing::u8;

struct StoredRow {
  std::string key;
  std::string replacement;
  int group;
};

std::string trim_padding(const unsigned char* field, std::size_t width) {
  std::string out;
  for (std::size_t i = 0; i < width && field[i] != ' '; ++i) out += static_cast<char>(field[i]);
  return out;
}

// Walks the stored form group by group; fails the test when it is malformed.
std::vector<StoredRow> rows_of(const FoldTable& table) {
  std::vector<StoredRow> rows;
  std::size_t at = 0;
  for (int g = 0; g < kFoldGroups; ++g) {
    while (at < table.size && table.bytes[at] != 0) {
      EXPECT_LE(at + kFoldRowSize, table.size);
      rows.push_back({trim_padding(table.bytes + at, 4), trim_padding(table.bytes + at + 4, 2), g});
      at += kFoldRowSize;
    }
    EXPECT_LT(at, table.size) << "group " << g << " has no end byte";
    ++at;
  }
  EXPECT_EQ(at, table.size) << "bytes behind the eighth group";
  return rows;
}

const StoredRow* find_row(const std::vector<StoredRow>& rows, const std::string& key) {
  for (const StoredRow& row : rows)
    if (row.key == key) return &row;
  return nullptr;
}

TEST(FoldTables, ShapeAndRowCounts) {
  struct Case { const char* name; const FoldTable* table; std::size_t rows; };
  const Case cases[] = {{"display", &kDisplayFoldTable, 198}, {"match", &kMatchFoldTable, 264}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<StoredRow> rows = rows_of(*c.table);
    EXPECT_EQ(rows.size(), c.rows);
    EXPECT_EQ(c.table->size, c.rows * kFoldRowSize + kFoldGroups);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const StoredRow& row = rows[i];
      SCOPED_TRACE(u8(row.key));
      ASSERT_FALSE(row.key.empty());
      EXPECT_EQ(fold_group(static_cast<unsigned char>(row.key[0])), row.group);
      EXPECT_EQ(row.key.find('\0'), std::string::npos);
      EXPECT_LE(row.replacement.size(), row.key.size());
      // A key that begins a later key of its group would hide it.
      for (std::size_t j = i + 1; j < rows.size() && rows[j].group == row.group; ++j)
        EXPECT_NE(rows[j].key.compare(0, row.key.size(), row.key), 0)
            << "stored before " << u8(rows[j].key);
    }
  }
  int group4 = 0;
  for (const StoredRow& row : rows_of(kMatchFoldTable)) group4 += row.group == 4;
  EXPECT_EQ(group4, 93);
}

TEST(FoldTables, KnownCodes) {
  struct Case { const FoldTable* table; std::string key; std::string replacement; };
  const Case cases[] = {
      {&kMatchFoldTable, "\x83\x41", "\xB1"},                  // ア -> ｱ
      {&kMatchFoldTable, "\x83\x94\x83\x40", "\xCA\xDE"},      // ヴァ -> ﾊﾞ
      {&kMatchFoldTable, "\x83\x40", "\xB1"},                  // ァ -> ｱ
      {&kMatchFoldTable, "\x81\x5B", "-"},                     // ー -> -
      {&kMatchFoldTable, "\xB0", "-"},                         // ｰ -> -
      {&kMatchFoldTable, "\x81\x40", ""},                      // full-width space removed
      {&kMatchFoldTable, "\x82\x81", "A"},                     // ａ -> A
      {&kMatchFoldTable, "\x81\x75", "("},                     // 「 -> (
      {&kMatchFoldTable, "\xE0\x56", "\x91\xF2"},              // 澤 -> 沢
      {&kMatchFoldTable, "\xB3\xDE\xA7", "\xCA\xDE"},          // ｳﾞｧ -> ﾊﾞ
      {&kMatchFoldTable, "a", "A"},
      {&kDisplayFoldTable, "\x83\x40", "\xA7"},                // ァ -> ｧ
      {&kDisplayFoldTable, "\x82\x4F", "0"},                   // ０ -> 0
      {&kDisplayFoldTable, "\x82\x60", "A"},                   // Ａ -> A
      {&kDisplayFoldTable, "\x82\x81", "a"},                   // ａ -> a
      {&kDisplayFoldTable, "\x81\x5B", "\xB0"},                // ー -> ｰ
      {&kDisplayFoldTable, "\x81\x73", "<<"},                  // 《 -> <<
      {&kDisplayFoldTable, "\x81\x41", "\xA4"},                // 、 -> ､
      {&kDisplayFoldTable, ".", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(u8(c.key));
    const std::vector<StoredRow> rows = rows_of(*c.table);
    const StoredRow* row = find_row(rows, c.key);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->replacement, c.replacement);
  }
  // Characters that pass unchanged have no row.
  const std::vector<StoredRow> display = rows_of(kDisplayFoldTable);
  for (const char* absent : {"\x81\x40", "a", "\xB0", "\x82\xA0"})  // 　 a ｰ あ
    EXPECT_EQ(find_row(display, absent), nullptr) << u8(absent);
  const std::vector<StoredRow> match = rows_of(kMatchFoldTable);
  for (const char* absent : {"<", "\xA1", "\xA2", "\x81\x60"})  // < ｡ ｢ ～
    EXPECT_EQ(find_row(match, absent), nullptr) << u8(absent);
}

// Runs a script of the source tree; skipped when the tree is not known.
int run_script(const std::string& command) {
  const char* source = std::getenv("VELDOR_SOURCE_DIR");
  if (source == nullptr) return -1;
  const std::string dir = source;
  std::string line = command;
  for (std::size_t at; (at = line.find("$SRC")) != std::string::npos;) line.replace(at, 4, dir);
  return std::system(line.c_str());
}

TEST(FoldTables, GeneratedFileMatchesItsLists) {
  const int status = run_script(
      "python3 $SRC/tools/gen_fold_tables.py --check $SRC/src/text/fold_tables.cc");
  if (status == -1) GTEST_SKIP() << "VELDOR_SOURCE_DIR not set";
  EXPECT_EQ(status, 0) << "run tools/gen_fold_tables.py";
}

TEST(FoldTables, KatakanaRowsAgreeWithNfkc) {
  const int status = run_script(
      "python3 $SRC/tests/text/fold_kana_nfkc.py $SRC/src/text/fold_tables.cc");
  if (status == -1) GTEST_SKIP() << "VELDOR_SOURCE_DIR not set";
  EXPECT_EQ(status, 0);
}

// Folds with the engine (into a fresh buffer and in place) and with the literal scan.
void expect_same(const FoldTable& table, const FoldEngine& engine, const std::string& text) {
  std::vector<char> src(text.begin(), text.end());
  src.push_back(0);
  std::vector<char> want(src.size()), got(src.size());
  fold_reference(table, want.data(), src.data());
  engine.apply(got.data(), src.data());
  ASSERT_STREQ(got.data(), want.data()) << "text " << ::testing::PrintToString(text);
  engine.apply(src.data(), src.data());
  ASSERT_STREQ(src.data(), want.data()) << "in place, text " << ::testing::PrintToString(text);
}

struct Engines {
  const char* name;
  const FoldTable* table;
  const FoldEngine* engine;
};

std::vector<Engines> both_tables() {
  return {{"display", &kDisplayFoldTable, &display_fold_engine()},
          {"match", &kMatchFoldTable, &match_fold_engine()}};
}

// The program's engines are made of lookups written out at build time: they must be those
// that building an engine from each table gives now.
TEST(FoldEngine, BuiltInLookupsAreTheTablesOwn) {
  struct Case {
    const char* name;
    const FoldTable* table;
    const FoldEngineData* data;
  } const cases[] = {{"display", &kDisplayFoldTable, &kDisplayFoldEngineData},
                     {"match", &kMatchFoldTable, &kMatchFoldEngineData}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FoldEngine built(*c.table);
    const FoldEngineData want = built.data();
    const FoldEngineData& got = *c.data;
    for (unsigned b = 0; b < 256; ++b) {
      ASSERT_EQ(got.singles[b], want.singles[b]) << b;
      ASSERT_EQ(got.lead[b], want.lead[b]) << b;
      if (!want.lead[b]) continue;  // only the rows of lead bytes are built and read
      for (unsigned b2 = 0; b2 < 256; ++b2)
        ASSERT_EQ(got.pairs[b * 256 + b2], want.pairs[b * 256 + b2]) << b << " " << b2;
    }
    ASSERT_EQ(got.row_count, want.row_count);
    for (std::size_t i = 0; i < want.row_count; ++i) {
      const FoldRow &g = got.rows[i], &w = want.rows[i];
      EXPECT_TRUE(std::memcmp(g.key, w.key, 4) == 0 && g.key_length == w.key_length &&
                  std::memcmp(g.replacement, w.replacement, 2) == 0 &&
                  g.replacement_length == w.replacement_length)
          << "row " << i;
    }
  }
}

TEST(FoldEngine, EqualsLiteralScanOnEveryCharacter) {
  for (const Engines& e : both_tables()) {
    SCOPED_TRACE(e.name);
    for (int a = 1; a < 256; ++a) {
      const std::string one(1, static_cast<char>(a));
      expect_same(*e.table, *e.engine, one);
      expect_same(*e.table, *e.engine, one + "A");
      if (!fold_lead_byte(static_cast<unsigned char>(a))) continue;
      for (int b = 1; b < 256; ++b) {
        const std::string pair = one + static_cast<char>(b);
        expect_same(*e.table, *e.engine, pair);
        expect_same(*e.table, *e.engine, pair + "\x83");  // a lone lead byte behind
      }
    }
  }
}

TEST(FoldEngine, EqualsLiteralScanOnEveryKeyInContext) {
  const std::vector<std::string> around = {
      "", " ", "A", "a", "\x83", "\x83\x65", "\xB3", "\xDE", "\x81\x40", "\x88\x9F", ".",
      "\x83\x94"};  // nothing, space, letters, lead bytes, テ, ｳ, ﾞ, 　, 亜, ., ヴ
  for (const Engines& e : both_tables()) {
    SCOPED_TRACE(e.name);
    for (const StoredRow& row : rows_of(*e.table)) {
      std::vector<std::string> forms = {row.key};
      for (std::size_t cut = 1; cut < row.key.size(); ++cut) {
        forms.push_back(row.key.substr(0, cut));                              // cut short
        forms.push_back(row.key.substr(0, cut) + " " + row.key.substr(cut));  // split
      }
      for (const std::string& form : forms)
        for (const std::string& before : around)
          for (const std::string& after : around) expect_same(*e.table, *e.engine, before + form + after);
    }
  }
}

TEST(FoldEngine, EqualsLiteralScanOnRandomTexts) {
  // Pieces weighted toward what folding reacts to: keys, their parts, spaces, lead bytes.
  std::vector<std::string> pieces = {" ", " ", "\x81", "\x83", "\xB3", "\xDE", "\r\n", "\x81\x40"};
  for (const Engines& e : both_tables())
    for (const StoredRow& row : rows_of(*e.table)) {
      pieces.push_back(row.key);
      pieces.push_back(row.key.substr(0, 1));
      if (row.key.size() > 2) pieces.push_back(row.key.substr(2));
    }
  std::mt19937 random(20261220);
  std::uniform_int_distribution<int> byte(1, 255), length(0, 24), kind(0, 3);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  for (int i = 0; i < 10000; ++i) {
    std::string text;
    for (int n = length(random); n > 0; --n) {
      if (kind(random) == 0) text += static_cast<char>(byte(random));
      else text += pieces[pick(random)];
    }
    for (const Engines& e : both_tables()) expect_same(*e.table, *e.engine, text);
  }
}

// The loop takes two characters of one width in a step when both are plain; every mix of
// kinds around that step: each kind of character in every position of up to four, so the
// second of a step is in turn fast, rare, of the other width, a lone lead byte or the
// terminator, and in place the output catches up with the source or stays behind it.
TEST(FoldEngine, EqualsLiteralScanOnEveryShortMixOfKinds) {
  const std::vector<std::string> kinds = {
      "\x88\x9F",  // 亜: two bytes, unchanged
      "\x83\x41",  // ア: two bytes to one
      "\x82\x60",  // Ａ: two bytes to one letter
      "\x83\x65",  // テ: two bytes, begins a longer key
      "\x81\x45",  // ・: two bytes, removed
      "\x83",       // a lead byte: pairs with what follows, alone at the end
      "a",           // one byte to another
      "1",           // one byte, copied without lookup
      "\r",         // one byte, removed
      "\xB3",       // ｳ: one byte, begins a longer key
      " ",           // skipped
  };
  std::vector<std::string> level = {""};  // the texts of `length - 1` kinds
  for (int length = 1; length <= 4; ++length) {
    std::vector<std::string> longer;
    for (const std::string& t : level)
      for (const std::string& k : kinds) longer.push_back(t + k);
    for (const std::string& t : longer)
      for (const Engines& e : both_tables()) expect_same(*e.table, *e.engine, t);
    level = std::move(longer);
  }
}

// The engine follows the stored order even where a table stores a short key before a
// longer one, and keeps rows to their group.
TEST(FoldEngine, FollowsStoredOrderOfAnyTable) {
  const unsigned char bytes[] = {
      0x00,                                // group 0
      'a', ' ', ' ', ' ', 'x', ' ',        // group 1: a hides ab
      'a', 'b', ' ', ' ', 'y', ' ',
      'c', 'd', ' ', ' ', 'z', 'z',        // cd with nothing for c alone
      0x00,
      0x00, 0x00,                          // groups 2 and 3
      0x83, 0x65, 0x83, 0x42, 'T', ' ',    // group 4: ティ before テ
      0x83, 0x65, ' ', ' ', 't', ' ',
      0x00,
      0x00,                                // group 5
      '~', ' ', ' ', ' ', 'w', ' ',        // group 6: a row out of its group never matches
      0x00,
      0x00,                                // group 7
  };
  const FoldTable table{bytes, sizeof bytes};
  const FoldEngine engine(table);
  const char* texts[] = {"ab", "abc", "cd", "c d", "c", "~", "\x83\x65\x83\x42", "\x83\x65 \x83\x42",
                         "\x83\x65", "\x83"};
  for (const char* t : texts) expect_same(table, engine, t);
  std::vector<char> out(8);
  engine.apply(out.data(), "abcd~");
  EXPECT_STREQ(out.data(), "xbzz~");
}

}  // namespace
}  // namespace veldor
