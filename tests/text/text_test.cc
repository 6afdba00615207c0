// Folding, blank stripping, matching and line extraction, with cases written in UTF-8.
#include "text/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/sample_records.h"
#include "support/sjis.h"
#include "text/decimal.h"
#include "text/match_reference.h"
#include "text/stripped_match.h"

namespace veldor {
namespace {

using testing::sj;
using testing::u8;

std::string fold(const std::string& src) {
  std::vector<char> out(src.size() + 1, '\x7F');
  fold_for_match(out.data(), src.c_str());
  return out.data();
}

std::string strip(const std::string& src) {
  std::vector<char> out(src.size() + 1, '\x7F');
  strip_blanks(out.data(), src.c_str());
  return out.data();
}

TEST(FoldForMatch, Examples) {
  struct Case { const char* src; const char* want; };
  const Case cases[] = {
      {"ヴァイオリン", "ﾊﾞｲｵﾘﾝ"},        // longest key first
      {"ミュージック", "ﾐﾕ-ｼﾞﾂｸ"},        // small kana to large, long vowel to hyphen
      {"ティファニー", "ﾁﾌｱﾆ-"},
      {"ジョンスン", "ｼﾞﾖﾝｿﾝ"},
      {"ビートルズ", "ﾋﾞ-ﾄﾙｽﾞ"},          // ズ after ル is no ムズ
      {"ムズカシイ", "ﾑｽｶｼｲ"},
      {"「ＡＢＣ」", "(ABC)"},
      {"Ｔｏｍ　Ｃｒｕｉｓｅ", "TOMCRUISE"},
      {"Tom Cruise", "TOMCRUISE"},
      {"１９９０．１２", "199012"},
      {"90.5", "905"},
      {"1,000", "1,000"},
      {"澤田", "沢田"},
      {"<ABC>", "<ABC>"},                   // ASCII angle brackets stay
      {"［x］{y}", "(X)(Y)"},
      {"ｳﾞｧｲｵﾘﾝ", "ﾊﾞｲｵﾘﾝ"},
      {"ｳﾞｪﾙﾃﾞｨ", "ﾍﾞﾙﾃﾞｲ"},               // ﾃﾞｨ holds no ﾃｨ; ｨ alone becomes large
      {"ﾃｨﾑｽﾞｽﾝ", "ﾁﾑｽｿﾝ"},
      {"ｶﾞｯｺｰ", "ｶﾞﾂｺ-"},                  // half-width voiced kana stays two bytes
      {"テ ィ", "ﾃｲ"},                      // a space keeps a two-character key apart
      {"ゐゑヰヱ", "いえｲｴ"},
      {"ヵヶヮ・。", "ｶｹﾜ"},
      {"“ＡＢ”～｜", "“AB”～｜"},         // signs without rows pass
      {"｡｢｣､", "｡｢｣､"},                      // half-width signs are not folded
      {"國寶寳齋眞", "国宝宝斎真"},
      {"line\r\nend", "LINEEND"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    EXPECT_EQ(u8(fold(sj(c.src))), c.want);
  }
}

TEST(FoldForMatch, InPlaceEqualsCopy) {
  const char* texts[] = {"ヴァイオリン ティ 「Ｔｏｍ　Ｃｒｕｉｓｅ」", "ｳﾞｧ ﾑｽﾞ ｽﾝ 1990.12 abc",
                         "  澤田  東京  "};
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    std::string buffer = sj(t);
    const std::string want = fold(buffer);
    fold_for_match(buffer.data(), buffer.c_str());
    EXPECT_EQ(std::string(buffer.c_str()), want);
  }
}

// Lead bytes are 0x81-0x9F and 0xE0-0xFF: the byte after one is copied with it, even a
// space. 0x80 and 0xA0 are one-byte characters, so a space after them is dropped.
TEST(FoldForMatch, LeadBytesTakeTheNextByte) {
  struct Case { std::string src; std::string want; };
  const Case cases[] = {
      {"\x80 a", "\x80" "A"},
      {"\xA0 a", "\xA0" "A"},
      {"\xFD a", "\xFD A"},
      {"\xFF a", "\xFF A"},
      {"\x88 a", "\x88 A"},
      {"\x81 \x40", "\x81 \x40"},        // no full-width space: the pair is 0x81 0x20
      {"\x83\x65 \x83\x42", "\xC3\xB2"},  // テ ィ: the space parts the two kana
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.src));
    EXPECT_EQ(fold(c.src), c.want);
  }
}

// A text that ends in a lone lead byte: only the lead byte is copied, and nothing past
// the terminator is read (the heap buffer ends there; the sanitizer checks).
TEST(FoldAndStrip, LoneLeadByteAtTheEnd) {
  struct Case { std::string src; std::string want; };
  const Case cases[] = {
      {"AB\x83", "AB\x83"},  // a lead byte with rows
      {"\x88", "\x88"},      // a kanji lead byte without rows
      {"\xFD", "\xFD"},
      {"a \x81", "A\x81"},
  };
  for (const Case& c : cases) {
    std::vector<char> src(c.src.begin(), c.src.end());
    src.push_back(0);
    std::vector<char> dest(src.size());
    fold_for_match(dest.data(), src.data());
    EXPECT_EQ(std::string(dest.data()), c.want);
    fold_for_match(src.data(), src.data());
    EXPECT_EQ(std::string(src.data()), c.want);
  }
  const std::string lone = "x\x81";
  std::vector<char> src(lone.begin(), lone.end());
  src.push_back(0);
  strip_blanks(src.data(), src.data());
  EXPECT_EQ(std::string(src.data()), lone);
}

TEST(StripBlanks, DropsOnlyLineEndsAndSpaces) {
  struct Case { std::string src; std::string want; };
  const Case cases[] = {
      {sj("東京　タワー") + "\r\n", sj("東京タワー")},
      {"a b\tC.", "ab\tC."},  // tab, case and punctuation stay
      {sj("Ａ「ｂ」ｰ"), sj("Ａ「ｂ」ｰ")},
      // Character by character: 求 (0x8B 0x81) keeps the @ behind it, and a lead byte
      // keeps whatever byte follows it, a blank or a line end too.
      {sj("求@Z"), sj("求@Z")},
      {"\x82\x81\x40Z", "\x82\x81\x40Z"},
      {"\x81\x81\x40\x40", "\x81\x81\x40\x40"},
      {"\x83\x83\x81\x40", "\x83\x83"},        // a full-width space behind a pair
      {"\x83\x81\x40", "\x83\x81\x40"},        // no full-width space: 0x81 is a second byte
      {"\x83 \x83\r\n", "\x83 \x83\r"},
      {"\x81\x41", "\x81\x41"},
      {"x\x81", "x\x81"},  // a lone lead byte at the end is a character of its own
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(u8(c.src));
    EXPECT_EQ(strip(c.src), c.want);
    std::string buffer = c.src;
    strip_blanks(buffer.data(), buffer.c_str());
    EXPECT_EQ(std::string(buffer.c_str()), c.want);
  }
}

TEST(StripBlanks, AsTheReferenceOnRandomTexts) {
  // Few kinds of bytes, so that blanks and 0x81 0x40 fall on every position of a block,
  // and across the boundary of two, behind runs of lead bytes of every length that make
  // them first or second bytes; texts up to several 16-byte blocks long, some with no
  // blank for a block or more, some of lead bytes for whole blocks.
  const char alphabet[] = {' ', '\r', '\n', '\x81', '\x40', 'A', '\x82', '\xA0', '\xE0', '\xFF'};
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, sizeof alphabet - 1), length(0, 80), plain(0, 99);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const int special = i % 3 == 0 ? 3 : i % 3 == 1 ? 10 : 60;  // percent from the alphabet
    const char filler = i % 4 == 0 ? '\x88' : 'x';
    for (int n = length(random); n > 0; --n)
      text += plain(random) >= special ? filler : alphabet[pick(random)];
    for (int n = i % 5 == 0 ? length(random) % 6 : 0; n > 0; --n)
      text.insert(random() % (text.size() + 1), "\x81\x81\x40\x40");
    const std::string want = strip_reference(text.c_str());
    ASSERT_EQ(strip(text), want) << ::testing::PrintToString(text);
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    strip_blanks(buffer.data(), buffer.data());
    ASSERT_EQ(std::string(buffer.data()), want) << "in place " << ::testing::PrintToString(text);
  }
}

TEST(MatchPattern, TermsAndRanges) {
  struct Case { std::string text; std::string pattern; int want; };
  const Case cases[] = {
      {"XYZ ABC", "ABC,XYZ", 1},    // every term, any order
      {"ABC", "ABC,XYZ", 0},        // a term missing, and no range
      {"ABCD", "BC,ABC,CD", 1},     // terms may overlap
      {"105", "90-120", 1},
      {"90", "90-120", 1},
      {"120", "90-120", 1},
      {"121", "90-120", 0},
      {"89", "90-120", 0},
      {"100MIN", "90-120", 0},      // the number must end at LF, "/" or the end
      {"90-120", "90-120", 1},      // found as a term before any range test
      {"1990/12/01", "1985-1995", 1},
      {"1990\nX", "1985-1995", 1},
      {"\n1990", "1985-1995", 0},   // a text that begins with LF has no number
      {"2001", "1990-", 1},
      {"1989", "1990-", 0},
      {"", "1990-", 0},
      {"1995", "-1995", 1},
      {"1996", "-1995", 0},
      {"/X", "-", 1},               // no digits give 0, and - alone is 0 to 65535
      {"", "-", 0},
      {"ABC", "ABC,", 0},           // an empty last term is never found, and no range
      {"ABC,", "ABC,", 0},
      {"ABC", "", 0},
      {"", "", 0},
      {"A,B", ",B", 1},             // the first byte of a term belongs to it
      {"AB", ",B", 0},
      {"A,,B", "A,,B", 1},          // of two commas the second begins the next term
      {"A,B", "A,,B", 1},
      {"AB", "A,,B", 0},
      {"5", "1-9-", 0},             // a second hyphen is no digit
      {"5", "x1-9", 0},
      {"5", "1-9x", 0},
      {"5", "1,-9", 0},             // a pattern with a comma is never a range
      {"65535", "65530-", 1},
      {"65536", "0-0", 1},          // numbers wrap modulo 65536
      {"70000", "4464", 0},         // without a hyphen the wrapped number counts for nothing
      {"65537", "1-1", 1},
      {"65546", "1-9", 0},          // 65546 wraps to 10
      {"10", "65546-65546", 1},     // bounds wrap the same way
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\" pattern \"" + c.pattern + "\"");
    EXPECT_EQ(match_pattern(c.text.c_str(), c.pattern.c_str()), c.want);
  }
}

// Terms are found only where a character of the text begins, and must end where one
// ends. Each case also behind 70 bytes of kana, so that the loops' scans find the
// candidates; the literal reference gives the same.
TEST(MatchPattern, OnlyWhereCharactersBegin) {
  struct Case { std::string text; std::string pattern; int want; };
  const Case cases[] = {
      {sj("海"), "C", 0},                      // 0x8A 0x43: C as a second byte
      {sj("海C"), "C", 1},                     // and then as a character
      {sj("ヒカリの森"), "X", 0},              // 森 is 0x90 0x58
      {sj("森X"), "X", 1},
      {sj("宴A"), sj("ア"), 0},                // 0x89 0x83 0x41: ア across two characters
      {sj("宴ア"), sj("ア"), 1},
      {sj("海老"), "C\x98\x56", 0},           // three bytes from the second byte on
      {"\x88\x8D\x91\x43", sj("国"), 0},      // 国 (0x8D 0x91) across two characters
      {sj("東京"), sj("京"), 1},
      {sj("東京"), sj("東京"), 1},
      {sj("桶"), sj("ｱ"), 0},                  // half-width ｱ (0xB1) as a second byte
      {sj("ｶﾞｸｱ"), sj("ｸｱ"), 1},               // half-width katakana are one byte each
      {sj("ｶﾞｸ"), sj("ﾞ"), 1},
      {"AB\x83", "\x83", 1},                   // a lone lead byte ends the text
      {"AB\x83", "B\x83", 1},
      {sj("Aア"), "\x83", 0},                   // a term that ends inside a character
      {sj("Aア"), "A\x83", 0},
      {"\x83\x83", "\x83", 0},                 // one character, then nothing
      {"\x83\x83\x83", "\x83", 1},             // a pair, then the lone lead byte
      {"\x83\x83\x83", "\x83\x83", 1},
      {sj("海C"), "C,\x8A", 0},                 // every term by the same rule
      {sj("海C東"), sj("C,東"), 1},
      {sj("海"), "-", 0},                       // the range rule is not changed
      {"1990", "1985-1995", 1},
  };
  const std::string kana =
      sj("あいうえおかきくけこさしすせそたちつてと") + sj("なにぬねのはひふへほまみむめも");
  for (const Case& c : cases) {
    for (const std::string& prefix : {std::string(), kana.substr(0, 70)}) {
      // (A range is read from the text's start.)
      const std::string text = c.pattern.find('-') == std::string::npos ? prefix + c.text : c.text;
      SCOPED_TRACE(::testing::PrintToString(text) + " " + ::testing::PrintToString(c.pattern));
      EXPECT_EQ(match_pattern(text.c_str(), c.pattern.c_str()), c.want);
      EXPECT_EQ(match_reference(text.c_str(), c.pattern.c_str()), c.want);
    }
  }
}

// The fast search (the loops' pair scans, memchr for one byte) against the literal walk,
// on random texts dense in lead bytes, so that runs of lead bytes of every length stand
// before the places found, across block boundaries and at the very end; terms cut from
// the text at any byte, or made up.
TEST(MatchPattern, AsTheReferenceOnTextsDenseInLeadBytes) {
  const unsigned char alphabet[] = {0x81, 0x83, 0x9F, 0xE0, 0xFF, 0x41, 0x43, 0xB1, 0x40, 0xA0,
                                    0x80, 0xFD, ','};
  std::mt19937 random(11);
  std::uniform_int_distribution<int> pick(0, sizeof alphabet - 1), length(0, 200);
  std::uniform_int_distribution<int> term_length(1, 5);
  int found = 0;
  for (int i = 0; i < 30000; ++i) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += static_cast<char>(alphabet[pick(random)]);
    std::string pattern;
    for (int k = 0; k <= i % 2; ++k) {
      std::string term;
      const auto n = static_cast<std::size_t>(term_length(random));
      if (random() % 4 != 0 && text.size() > n) {
        term = text.substr(random() % (text.size() - n), n);
      } else {
        for (std::size_t j = 0; j < n; ++j) term += static_cast<char>(alphabet[pick(random)]);
      }
      pattern += (k == 0 ? "" : ",") + term;
    }
    const int16_t want = match_reference(text.c_str(), pattern.c_str());
    found += want;
    ASSERT_EQ(match_pattern(text.c_str(), pattern.c_str()), want)
        << ::testing::PrintToString(text) << " " << ::testing::PrintToString(pattern);
  }
  EXPECT_GT(found, 3000);
}

// The same on the records of the sample databases, as both keyword searches prepare
// them: folded (then match_pattern) and stripped in place (match_stripped), with keywords
// cut from the records at any byte, so that most begin inside a character or cross two.
TEST(MatchPattern, AsTheReferenceOnTheSampleRecords) {
  const std::vector<std::string> records = testing::sample_records();
  if (records.empty()) GTEST_SKIP() << "VELDOR_SOURCE_DIR not set";
  std::vector<std::string> folded, stripped;
  for (const std::string& r : records) {
    folded.push_back(fold(r));
    stripped.push_back(strip_reference(r.c_str()));
  }
  std::mt19937 random(17);
  int found = 0, missed = 0;
  for (int k = 0; k < 40; ++k) {
    std::string raw;
    for (int term = 0; term <= k % 2; ++term) {
      const std::string& from = records[random() % records.size()];
      raw += (term == 0 ? "" : ",") + from.substr(random() % from.size(), 1 + random() % 6);
    }
    const std::string loose = fold(raw);
    const std::string exact = strip_reference(raw.c_str());
    for (std::size_t i = 0; i < records.size(); ++i) {
      const int16_t want_loose = match_reference(folded[i].c_str(), loose.c_str());
      ASSERT_EQ(match_pattern(folded[i].c_str(), loose.c_str()), want_loose)
          << "record " << i << ", keyword " << ::testing::PrintToString(loose);
      const int16_t want_exact = match_reference(stripped[i].c_str(), exact.c_str());
      std::vector<char> text(records[i].begin(), records[i].end());
      text.push_back(0);
      ASSERT_EQ(match_stripped(text.data(), text.data() + records[i].size(), exact.c_str()),
                want_exact)
          << "record " << i << ", keyword " << ::testing::PrintToString(exact);
      found += want_loose + want_exact;
      missed += 2 - want_loose - want_exact;
    }
  }
  EXPECT_GT(found, 1000);
  EXPECT_GT(missed, 1000);
}

TEST(MatchPattern, TermsFoundWhereverTheyStand) {
  // Random texts over three letters, up to several 32-byte blocks long, and one or two
  // terms of one to six bytes: found exactly where a plain search finds them, also
  // across block boundaries and at the very end.
  std::mt19937 random(3);
  std::uniform_int_distribution<int> letter(0, 2), length(0, 140), term_length(1, 6);
  int found = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text, pattern;
    for (int n = length(random); n > 0; --n) text += static_cast<char>('A' + letter(random));
    std::vector<std::string> terms(1 + i % 2);
    for (std::string& term : terms) {
      for (int n = term_length(random); n > 0; --n) term += static_cast<char>('A' + letter(random));
      pattern += (pattern.empty() ? "" : ",") + term;
    }
    bool want = true;
    for (const std::string& term : terms) want = want && text.find(term) != std::string::npos;
    found += want;
    ASSERT_EQ(match_pattern(text.c_str(), pattern.c_str()), want ? 1 : 0) << text << " " << pattern;
  }
  EXPECT_GT(found, 2000);
}

// A record text without terminator: copy_record_line must stay inside [text, end).
std::string line_of(const std::string& record, uint16_t n, std::size_t held = std::string::npos) {
  if (held == std::string::npos) held = record.size();
  std::vector<char> data(record.begin(), record.begin() + static_cast<long>(held));
  std::vector<char> dest(1001, '\x7F');
  copy_record_line(dest.data(), data.data(), data.data() + data.size(), n);
  return std::string(dest.data());
}

TEST(CopyRecordLine, Lines) {
  const std::string record = "TITLE\r\n1990\r\n\r\nBODY\r\nNEXT";
  struct Case { uint16_t n; std::string want; };
  const Case cases[] = {
      {0, "TITLE"}, {1, "1990"}, {2, ""}, {3, "BODY"},
      {4, "NEXT"},  // the last line runs to the end of the data held
      {5, ""},      // beyond the data held
      {60000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(line_of(record, c.n), c.want);
  }
  EXPECT_EQ(line_of(record, 0, 0), "");
  EXPECT_EQ(line_of(record, 1, 7), "");   // the held data ends right after the first LF
  EXPECT_EQ(line_of(record, 1, 9), "19");
}

TEST(CopyRecordLine, Limits) {
  // A line longer than 1000 bytes is cut to 1000.
  const std::string long_line = std::string(1500, 'x') + "\r\n";
  EXPECT_EQ(line_of("A\r\n" + long_line, 1), std::string(1000, 'x'));
  EXPECT_EQ(line_of(std::string(999, 'y') + "\r", 0), std::string(999, 'y'));

  // Fewer than n LFs in the first 8000 bytes: the copy starts at byte 8000.
  std::string big = "L0\r\n" + std::string(7996, 'a') + "TAIL\r\nL2\r\n";
  EXPECT_EQ(line_of(big, 1), std::string(1000, 'a'));
  EXPECT_EQ(line_of(big, 2), "TAIL");  // the second LF lies behind byte 8000
  EXPECT_EQ(line_of(big, 2, 8000), "");
  // An LF as byte 7999 is still counted.
  std::string edge = std::string(7999, 'b') + "\nC\r";
  EXPECT_EQ(line_of(edge, 1), "C");
  // A zero byte is text, not an end.
  EXPECT_EQ(line_of(std::string("A\0\nB\r", 5), 1), "B");
}


// The literal rule: count LFs byte by byte within the first 8000 bytes, then copy to CR.
std::string line_literally(const std::string& text, uint16_t n) {
  std::size_t start = 0;
  if (n > 0) {
    start = 8000;
    std::size_t passed = 0;
    for (std::size_t i = 0; i < text.size() && i < 8000; ++i) {
      if (text[i] == '\n' && ++passed == n) {
        start = i + 1;
        break;
      }
    }
  }
  std::string out;
  for (std::size_t i = start; i < text.size() && out.size() < 1000 && text[i] != '\r'; ++i)
    out += text[i];
  return out;
}

TEST(CopyRecordLine, EqualsTheByteRuleOnRandomTexts) {
  // Short and long lines, so that the line asked for starts anywhere up to and past byte
  // 8000; held data ending anywhere, also inside a line end.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> lines(0, 40), line_length(0, 600), kind(0, 19);
  std::uniform_int_distribution<int> which(0, 45);
  for (int i = 0; i < 800; ++i) {
    std::string text;
    for (int n = lines(random); n > 0; --n) {
      for (int k = line_length(random); k > 0; --k) {
        const int c = kind(random);
        text += c == 0 ? '\n' : c == 1 ? '\r' : static_cast<char>('a' + c);
      }
      text += "\r\n";
    }
    text.resize(std::uniform_int_distribution<std::size_t>(0, text.size())(random));
    const auto n = static_cast<uint16_t>(which(random));
    const std::string want = line_literally(text, n);
    ASSERT_EQ(line_of(text, n), std::string(want.c_str())) << "line " << n << " of " << text.size();
  }
}

// The leading number read in place equals the one read from the copy of the line: blanks
// and other white space before it, a sign, digits, a CR, LF or zero byte within it, a
// line cut at 1000 bytes, one past the held data.
TEST(RecordLineNumber, AsLeadingNumberReadsTheCopy) {
  auto from_copy = [](const std::string& text, std::size_t held, unsigned n) {
    char line[1001];
    copy_record_line(line, text.data(), text.data() + held, static_cast<uint16_t>(n));
    return leading_number(line);
  };
  auto in_place = [](const std::string& text, std::size_t held, unsigned n) {
    return record_line_number(text.data(), held, record_line_start(text.data(), held, n));
  };
  struct Case {
    std::string text;
    unsigned n;
    uint16_t want;
  };
  const Case cases[] = {
      {"T\r\n1985\r\n", 1, 1985},
      {"T\r\n \t\v\f 1985/12\r\n", 1, 1985},
      {"T\r\n\r\n1985\r\n", 1, 0},      // an empty line: the CR ends it
      {"T\r\n\n1985\r\n", 1, 1985},      // a lone LF is white space within the line
      {"T\r\n-12\r\n", 1, 65524},
      {"T\r\n+7x\r\n", 1, 7},
      {"T\r\n- 7\r\n", 1, 0},
      {std::string("T\r\n19\0" "85\r\n", 10), 1, 19},
      {"T\r\n70000\r\n", 1, 4464},       // wraps in 16 bits
      {"T\r\n" + std::string(1000, ' ') + "42\r\n", 1, 0},  // the digits lie past the cut
      {"T\r\n" + std::string(999, ' ') + "42\r\n", 1, 4},
      {"T\r\n" + std::string(998, ' ') + "42\r\n", 1, 42},
      {"T\r\n1985", 1, 1985},              // the last line runs to the end held
      {"T\r\n", 1, 0},
      {"1985\r\n", 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(from_copy(c.text, c.text.size(), c.n), c.want);
    EXPECT_EQ(in_place(c.text, c.text.size(), c.n), c.want);
  }
  std::mt19937 random(5);
  static const char kBytes[] = {'\r', '\n', ' ', '\t', '+', '-', '0', '5', '9', 'a', '\0', '\x83'};
  std::uniform_int_distribution<std::size_t> length(0, 60), byte(0, sizeof kBytes - 1);
  std::uniform_int_distribution<unsigned> line(0, 8);
  for (int i = 0; i < 20000; ++i) {
    std::string text(length(random), ' ');
    for (char& c : text) c = kBytes[byte(random)];
    const std::size_t held = std::uniform_int_distribution<std::size_t>(0, text.size())(random);
    const unsigned n = line(random);
    ASSERT_EQ(in_place(text, held, n), from_copy(text, held, n))
        << ::testing::PrintToString(text) << " held " << held << " line " << n;
  }
}

}  // namespace
}  // namespace veldor
