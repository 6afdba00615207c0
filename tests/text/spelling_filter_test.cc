// The spelling filter against folding everything: whatever it tells of a raw record must
// be what the literal match (terms only where characters begin) says of the record
// folded by the literal group scan. Random texts
// of every kind of character (keys and their first characters, blanks, line ends, runs
// of lead bytes, lone lead bytes, zero bytes), keywords cut from them and made up, with
// every loop set; then the records of the program's sample databases.
#include "text/spelling_filter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "support/sample_records.h"
#include "text/fold_tables.h"
#include "text/match_reference.h"
#include "text/text.h"

namespace veldor {
namespace {

std::string fold_literally(const std::string& text) {
  std::vector<char> out(text.size() + 1);
  fold_reference(kMatchFoldTable, out.data(), text.c_str());
  return out.data();
}

// The literal answer: the record (up to its first zero byte) folded, then matched.
int16_t literal_match(const std::string& record, const std::string& keyword) {
  return match_reference(fold_literally(record.c_str()).c_str(), keyword.c_str());
}

// What the filter tells of a record, read from a buffer that ends at its terminator; the
// padded test must tell the same of it with bytes behind the terminator that would be
// spellings, blanks and zeros of their own.
RecordTest tell(const SpellingFilter& filter, const std::string& record) {
  std::vector<char> buffer(record.begin(), record.end());
  buffer.push_back(0);
  const RecordTest told = filter.test(buffer.data(), buffer.data() + record.size());
  static const char kBehind[] = "\x83\x41\xB1 \x83\x94\0AZ\x81";
  for (std::size_t i = 0; i < kProbePadding; ++i) buffer.push_back(kBehind[i % (sizeof kBehind - 1)]);
  EXPECT_EQ(filter.test_padded(buffer.data(), buffer.data() + record.size()), told)
      << ::testing::PrintToString(record);
  return told;
}

// Pieces the random texts are made of: the keys of the table and their first
// characters, the characters that begin or go on in keys, blanks and line ends, pairs of
// lead bytes, and plain characters of both widths.
const char* const kPieces[] = {
    "ア", "ァ", "ヴ", "ヴァ", "ヴィ", "テ", "ティ", "ィ", "ム", "ムズ", "ズ", "ス", "スン", "ン",
    "ｳ", "ﾞ", "ｳﾞ", "ｳﾞｧ", "ｧ", "ﾃ", "ｨ", "ﾃｨ", "ﾑ", "ｽ", "ﾑｽﾞ", "ﾝ", "ｽﾝ", "ｰ", "ー", "－",
    "バ", "イ", "オ", "リ", "ブ", "ル", "ﾌ", "ﾙ", "ﾊ", "ﾞ", "ﾟ", "パ", "A", "a", "Ａ", "ａ",
    "B", "b", "Z", "1", "１", "-", ",", "、", "，", ".", "．", "・", "･", "。", "　", " ",
    "\r\n", "\r", "\n", "(", "（", "「", "[", "國", "国", "澤", "沢", "東", "京", "映画",
    "\x88\x8D", "\x8D\x91", "\x91\x43", "\x81\x81", "\x83\x83", "\x9F\xE0", "\xE0\x40",
    "\xFC\xFC", "\xA0", "\x80", "\xFD",
};

class TextMaker {
 public:
  explicit TextMaker(uint32_t seed) : random_(seed) {
    for (const char* piece : kPieces) pieces_.push_back(sj_or_bytes(piece));
  }

  std::string make(std::size_t length, bool zeros) {
    std::string text;
    while (text.size() < length) {
      switch (pick(12)) {
        case 0: text += static_cast<char>(1 + pick(255)); break;  // any byte
        case 1: text += static_cast<char>(0x81 + pick(31)); break;  // a lead byte alone
        case 2:
          if (zeros && pick(8) == 0) text += '\0';
          break;
        default: text += pieces_[pick(pieces_.size())];
      }
    }
    text.resize(length);  // may cut a pair
    return text;
  }

  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }

 private:
  // A piece written in UTF-8, or a run of raw bytes (which are not UTF-8).
  static std::string sj_or_bytes(const char* piece) {
    std::string bytes;
    return utf8_to_sjis(piece, bytes) ? bytes : std::string(piece);
  }

  std::vector<std::string> pieces_;
  std::mt19937 random_;
};

struct Tally {
  int decided = 0;
  int matched = 0;
  int folded = 0;
};

// Every answer of the filter that is not "fold it" must be the literal one.
void expect_tells_as_literal(const SpellingFilter& filter, const std::string& record,
                             const std::string& keyword, Tally& tally) {
  const int16_t want = literal_match(record, keyword);
  const RecordTest told = tell(filter, record);
  if (told == RecordTest::kFold) {
    ++tally.folded;
    return;
  }
  ++tally.decided;
  if (want != 0) ++tally.matched;
  ASSERT_EQ(told == RecordTest::kMatch ? 1 : 0, want)
      << "record " << ::testing::PrintToString(record) << "\nkeyword "
      << ::testing::PrintToString(keyword) << "\nfolded "
      << ::testing::PrintToString(fold_literally(record));
}

// The same for each record of a table (UTF-8), in front of, behind and between texts of all
// kinds long enough for the block scans.
template <std::size_t N>
void expect_records_tell_as_literal(const SpellingFilter& filter, const std::string& keyword,
                                    const char* const (&records)[N], uint32_t seed,
                                    Tally& tally) {
  TextMaker maker(seed);
  for (const char* r : records) {
    std::string record;
    ASSERT_TRUE(utf8_to_sjis(r, record));
    SCOPED_TRACE(::testing::PrintToString(record));
    for (int i = 0; i < 30; ++i) {
      const std::string around = maker.make(40 + maker.pick(80), false);
      for (const std::string& text : {record + around, around + record, around + record + around})
        expect_tells_as_literal(filter, text, keyword, tally);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

class SpellingFilterLoops : public ::testing::TestWithParam<LoopSet> {
 protected:
  void SetUp() override {
    if (!loop_set_available(GetParam())) GTEST_SKIP() << loop_set_missing(GetParam());
  }
  const SearchLoops& loops() const { return search_loops_for(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Sets, SpellingFilterLoops,
                         ::testing::Values(LoopSet::kPortable, LoopSet::kSse2, LoopSet::kAvx2),
                         [](const ::testing::TestParamInfo<LoopSet>& set) {
                           return std::string(loop_set_name(set.param));
                         });

TEST_P(SpellingFilterLoops, TellsAsFoldingEverythingOnRandomTexts) {
  TextMaker maker(20261221);
  const FoldEngine engine(kMatchFoldTable);
  Tally tally;
  for (int k = 0; k < 400; ++k) {
    // A keyword cut from a text (so that it is found now and then) or made up, folded as
    // the search folds it.
    const std::string source = maker.make(1 + maker.pick(40), false);
    std::string raw = source;
    if (maker.pick(3) != 0) {
      const std::size_t from = maker.pick(source.size());
      raw = source.substr(from, 1 + maker.pick(12));
    }
    const std::string keyword = fold_literally(raw);
    SpellingFilter filter(kMatchFoldTable, engine, keyword.c_str(), loops());
    const std::string sample = maker.make(maker.pick(3) == 0 ? 0 : 2000, false);
    filter.choose(sample.c_str(), sample.size());
    for (int i = 0; i < 40; ++i) {
      std::string record = maker.make(maker.pick(300), true);
      // Often the keyword's own source somewhere inside, so that the record matches.
      if (maker.pick(2) == 0) record.insert(maker.pick(record.size() + 1), raw);
      expect_tells_as_literal(filter, record, keyword, tally);
      if (HasFatalFailure()) return;
    }
  }
  // Most records were told without folding them, matches among them.
  EXPECT_GT(tally.decided, tally.folded);
  EXPECT_GT(tally.matched, 1000);
}

TEST_P(SpellingFilterLoops, TellsAsFoldingEverythingOnHardCases) {
  struct Case {
    std::string record;   // UTF-8, or raw bytes that are no UTF-8
    std::string keyword;  // the same; folded before use
  };
  const Case cases[] = {
      {"ヴァイオリンの独奏", "バイオリン"},     // another spelling of the same folded word
      {"ｳﾞｧｲｵﾘﾝ", "ヴァイオリン"},
      {"ヴ ァイオリン", "バイオリン"},           // a blank keeps ヴァ from being one key
      {"ブ ルース", "ブルース"},                 // but is dropped between keys
      {"ブル\r\nース", "ブルース"},
      {"テ ィ", "ティ"},
      {"ティ", "テイ"},
      {"ﾃｨﾌｧﾆｰ", "ティファニー"},
      {"ﾑｽﾞｶｼｲ", "ムズカシイ"},
      {"ﾑﾑｽﾞ", "ムス"},
      {"ｽｽｽｽﾝ", "ソン"},
      {"ｳｳｳﾞ", "ウブ"},
      // The keyword's ウ first stands as the ｳ of ｳﾞ, whose step puts out ﾌﾞ: the term
      // is found at the next spelling, where the step puts out ｳ itself.
      {"ｳﾞｳ", "ブウ"},
      {"ｳﾞｳﾞｳ", "ブブウ"},
      {"ヴｳﾞｳ", "ブブウ"},
      {"\x88\x8D\x91\x43", "国"},                // 国's bytes across two characters
      {"\x88\x8D\x91\x43", "\x8D\x91"},
      {"\x88\x8D\x91\x43国", "国"},
      {"\x81\x81\x81\x81\x8D\x91", "国"},
      {"\x81\x81\x81\x8D\x91", "国"},
      {"映画", "映画"},
      {"東京", "京"},
      {"東京", "東京"},
      {"海", "C"},                                // a term in the second byte of a kanji
      {"海C", "C"},
      {"森", "x"},
      {"宴A", "ア"},                              // 0x89 0x83 0x41: ア's bytes, ｱ folded
      {"宴ｱ", "ア"},
      {"桶", "ｱ"},                                // 0x89 0xB1
      {"桶ア", "ｱ"},
      {"\x83\x83", "\x83"},                       // a term that would end inside a pair
      {"A\x83", "A\x83"},
      {"ヴァ\x83", "ﾊﾞ\x83"},
      {"Midnight Express", "midnight"},
      {"MIDNIGHT", "ｍｉｄｎｉｇｈｔ"},
      {"A,B", ",B"},
      {"XYZ ABC", "ABC,XYZ"},
      {"1990", "1985-1995"},                      // a range: left to the fold
      {"ABC", "ABC,"},                            // an empty last term
      {std::string("abc\0ABC", 7), "ABC"},       // the text ends at its zero byte
      {"\x83", "\x83"},                           // a lone lead byte at the end
      // A probe looked for with the character behind it: every spelling of the pair,
      // what folds to nothing between them, and what only looks like the pair.
      {"ティー", "ティー"},
      {"ﾁｰ", "ティー"},
      {"ﾃｨ－", "ティー"},
      {"チ ー", "ティー"},
      {"ティ\r\nー", "ティー"},
      {"チ。・ー", "ティー"},
      {"テ ィー", "ティー"},
      {"ヂー", "ティー"},                          // ヂ puts out ﾁﾞ: no pair
      {"チ、ー", "ティー"},
      // What folds to nothing is passed over behind the pair's first character: what
      // follows it must still begin the next one.
      {"チ。ア", "ティー"},
      {"チ。 ・\r\nｰ", "ティー"},
      {"チ" + std::string(40, ' ') + "ー", "ティー"},      // more than are passed over
      {"チ" + std::string(40, ' ') + "ア", "ティー"},
      {"という。\r\nＶＴ", "という。ＶＴ"},
      {"という。主ＶＴ", "という。ＶＴ"},
      {"という、ＶＴ", "という。ＶＴ"},
      {"というＶＴ", "という。ＶＴ"},
      {"とい う 。 ｖｔ", "という。ＶＴ"},
      {"ｂｌｕｅｓ", "BLUES"},
      {"ブ ルース", "ﾌﾞﾙｰｽ"},
      {"ガ", "ｶﾞ"},                                // the pair in one spelling
      {"ｶ ﾞ", "ガ"},
      {"A（", "A("},                               // too many spellings to pair
      {"a 「", "A("},
  };
  const FoldEngine engine(kMatchFoldTable);
  Tally tally;
  for (const Case& c : cases) {
    std::string record, raw;
    if (!utf8_to_sjis(c.record, record)) record = c.record;
    if (!utf8_to_sjis(c.keyword, raw)) raw = c.keyword;
    const std::string keyword = fold_literally(raw);
    SCOPED_TRACE(::testing::PrintToString(record) + " " + ::testing::PrintToString(keyword));
    SpellingFilter filter(kMatchFoldTable, engine, keyword.c_str(), loops());
    filter.choose("", 0);
    // Behind text of all kinds, in front of it, and alone.
    TextMaker maker(7);
    for (int i = 0; i < 30; ++i) {
      const std::string around = maker.make(maker.pick(40), false);
      for (const std::string& r : {record, around + record, record + around})
        expect_tells_as_literal(filter, r, keyword, tally);
      if (HasFatalFailure()) return;
    }
  }
}

// Which keywords are looked for by a character paired with the one behind it: those
// whose spellings together are few; the others as before, by one character.
TEST_P(SpellingFilterLoops, PairsAProbeWhoseSpellingsAreFew) {
  struct Case {
    const char* keyword;  // UTF-8; folded before use
    bool paired;
  };
  const Case cases[] = {
      {"ティー", true},    // ﾁ-: ﾁ チ ティ ﾃｨ, then - ー ｰ －
      {"ブルース", true},  // ﾌ then ﾞ, or ブ ヴ ｳﾞ alone
      {"ＡＢＣ", true},
      {"A（", false},      // ( has a dozen spellings
      {"x", false},        // no character behind it
      {"愛", false},
  };
  const FoldEngine engine(kMatchFoldTable);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    std::string raw;
    ASSERT_TRUE(utf8_to_sjis(c.keyword, raw));
    const std::string keyword = fold_literally(raw);
    SpellingFilter filter(kMatchFoldTable, engine, keyword.c_str(), loops());
    filter.choose("", 0);  // nothing to count: the first character that can be probed
    ASSERT_TRUE(filter.active());
    EXPECT_EQ(filter.paired(), c.paired);
  }
}

// A paired probe whose places stand mostly where its spellings' first bytes do not go on
// as the pair does (ﾁ's C1 as the second byte of 特 0x93 0xC1, テ before レ) is looked for
// by the classes of its spellings where the loops have them; what it tells stays the
// literal answer, for every spelling of the pair, what folds to nothing between, and what
// only looks like it.
TEST_P(SpellingFilterLoops, TellsAsFoldingEverythingWithAClassedPair) {
  std::string keyword, sample, kanji_te;
  ASSERT_TRUE(utf8_to_sjis("ティー", keyword));
  keyword = fold_literally(keyword);
  ASSERT_TRUE(utf8_to_sjis("特テレビのスーパーのコーナーを見た。", kanji_te));
  for (int i = 0; i < 3000; ++i) sample += kanji_te;
  const FoldEngine engine(kMatchFoldTable);
  SpellingFilter filter(kMatchFoldTable, engine, keyword.c_str(), loops());
  filter.choose(sample.c_str(), sample.size());
  ASSERT_TRUE(filter.paired());
  EXPECT_EQ(filter.classed(), loops().find_classes != nullptr);
  const char* const records[] = {
      "ティー", "ﾁｰ", "ﾃｨ－", "チ ー", "ティ\r\nー", "チ。・ー", "テ ィー", "ヂー", "チ、ー",
      "ﾁ-", "チ-", "ﾃｨ ｰ", "ティｰ", "ﾁ", "ティ", "テー", "特-", "特ｰ", "特ー", "A特-",
      "ﾃﾚﾋﾞ", "テレビ", "ﾁｬｰﾄ", "チャート",
  };
  Tally tally;
  expect_records_tell_as_literal(filter, keyword, records, 11, tally);
  if (HasFatalFailure()) return;
  EXPECT_GT(tally.matched, 200);
  EXPECT_GT(tally.decided, tally.folded);
}

// A paired probe whose spelling stands mostly before other characters than the next one's
// (い before た う い, not before る) is looked for by its terms, then the classes of the two
// bytes behind them, where the loops have them; what it tells stays the literal answer,
// with what folds to nothing between and after, and with every spelling of the next
// character.
TEST_P(SpellingFilterLoops, TellsAsFoldingEverythingWithTheClassesBehind) {
  std::string keyword, piece;
  ASSERT_TRUE(utf8_to_sjis("いる", keyword));
  keyword = fold_literally(keyword);
  ASSERT_TRUE(utf8_to_sjis("していた。いいという。ないか、するのである。くる。", piece));
  std::string sample;
  for (int i = 0; i < 2000; ++i) sample += piece;
  const FoldEngine engine(kMatchFoldTable);
  SpellingFilter filter(kMatchFoldTable, engine, keyword.c_str(), loops());
  filter.choose(sample.c_str(), sample.size());
  ASSERT_TRUE(filter.paired());
  EXPECT_EQ(filter.behind(), loops().find_probe_then != nullptr);
  const char* const records[] = {
      "いる", "い る", "い。る", "い\r\nる", "い、る", "イル", "ｲﾙ", "いル", "いﾙ", "イる",
      "いた", "い", "いい", "いーる", "い・る", "いＲ", "ぃる", "居る",
  };
  Tally tally;
  expect_records_tell_as_literal(filter, keyword, records, 17, tally);
  if (HasFatalFailure()) return;
  EXPECT_GT(tally.matched, 200);
  EXPECT_GT(tally.decided, tally.folded);
}

// A probe behind the term's first characters, as a sample that holds them often and the
// probe's character never makes it: its places are confirmed by folding from far enough
// back, also where what stands before folds to fewer bytes than the term has there (digits,
// full-width letters, a key that takes two characters).
TEST_P(SpellingFilterLoops, TellsAsFoldingEverythingWithTheProbeLast) {
  struct Case {
    const char* keyword;  // UTF-8; folded before use
    const char* sample;   // repeated: holds every character of the keyword but its last
    std::vector<const char*> records;
  };
  const Case cases[] = {
      {"作る原", "作るの。",
       {"作る原", "12原", "12作る原", "作 る\r\n原", "作る。原", "ＡＢ作る原", "作原", "る原"}},
      {"ａｂ東", "abの", {"ab東", "ＡＢ東", "ａ ｂ東", "Ａ東", "12東", "aab東", "東"}},
      {"ティー東", "ティーの", {"ティー東", "ﾃｨｰ東", "チー東", "ﾁ-東", "ィー東", "ー東", "1東"}},
  };
  const FoldEngine engine(kMatchFoldTable);
  Tally tally;
  TextMaker maker(13);
  for (const Case& c : cases) {
    std::string raw, sample_piece;
    ASSERT_TRUE(utf8_to_sjis(c.keyword, raw));
    ASSERT_TRUE(utf8_to_sjis(c.sample, sample_piece));
    const std::string keyword = fold_literally(raw);
    std::string sample;
    for (int i = 0; i < 500; ++i) sample += sample_piece;
    SpellingFilter filter(kMatchFoldTable, engine, keyword.c_str(), loops());
    filter.choose(sample.c_str(), sample.size());
    ASSERT_TRUE(filter.active()) << c.keyword;
    for (const char* r : c.records) {
      std::string record;
      ASSERT_TRUE(utf8_to_sjis(r, record));
      SCOPED_TRACE(::testing::PrintToString(record) + " " + c.keyword);
      for (int i = 0; i < 20; ++i) {
        const std::string around = maker.make(maker.pick(60), false);
        for (const std::string& text : {record, around + record, record + around})
          expect_tells_as_literal(filter, text, keyword, tally);
        if (HasFatalFailure()) return;
      }
    }
  }
  EXPECT_GT(tally.matched, 100);
  EXPECT_GT(tally.decided, tally.folded);
}

TEST_P(SpellingFilterLoops, TellsAsFoldingEverythingOnTheSampleRecords) {
  const std::vector<std::string> records = testing::sample_records();
  if (records.empty()) GTEST_SKIP() << "VELDOR_SOURCE_DIR not set";
  ASSERT_GT(records.size(), 500u);
  std::vector<std::string> folded;
  std::string sample;
  for (const std::string& r : records) {
    folded.push_back(fold_literally(r));
    if (sample.size() < 50000) sample += r;
  }
  const FoldEngine engine(kMatchFoldTable);
  std::mt19937 random(20261221);
  Tally tally;
  for (int k = 0; k < 60; ++k) {
    // A piece of a record, so that keywords are what the data holds (and other spellings
    // of it fold alike).
    const std::string& from = records[random() % records.size()];
    const std::size_t at = random() % from.size();
    const std::string keyword = fold_literally(from.substr(at, 2 + random() % 12));
    if (keyword.empty()) continue;
    SpellingFilter filter(kMatchFoldTable, engine, keyword.c_str(), loops());
    filter.choose(sample.c_str(), sample.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      const int16_t want = match_reference(folded[i].c_str(), keyword.c_str());
      const RecordTest told = tell(filter, records[i]);
      if (told == RecordTest::kFold) {
        ++tally.folded;
        continue;
      }
      ++tally.decided;
      tally.matched += want;
      ASSERT_EQ(told == RecordTest::kMatch ? 1 : 0, want)
          << "record " << i << ", keyword " << ::testing::PrintToString(keyword);
    }
  }
  EXPECT_GT(tally.decided, tally.folded);
  EXPECT_GT(tally.matched, 400);
}

}  // namespace
}  // namespace veldor
