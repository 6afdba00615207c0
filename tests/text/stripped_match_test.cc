// The exact keyword test read in place against its definition: strip the blanks, then
// match the pattern, both by the literal walk of the characters.
#include "text/stripped_match.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/match_reference.h"
#include "text/text.h"
#include "support/sjis.h"

namespace veldor {
namespace {

using testing::sj;

int16_t by_definition(const std::string& text, const std::string& pattern) {
  // c_str: up to the first zero byte
  return match_reference(strip_reference(text.c_str()).c_str(), pattern.c_str());
}

// text may hold a zero byte, which ends it; the bytes behind it up to the limit (the
// zero byte appended) are readable but are not text.
int16_t in_place(const std::string& text, const std::string& pattern) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  return match_stripped(buffer.data(), buffer.data() + text.size(), pattern.c_str());
}

// The same with the term's probe chosen on `sample` first: whichever character the
// sample makes the probe, the answer is the same.
int16_t chosen_in_place(const std::string& text, const std::string& pattern,
                        const std::string& sample) {
  std::vector<char> s(sample.begin(), sample.end());
  s.push_back(0);
  StrippedMatch match(pattern.c_str());
  match.choose(s.data(), sample.size());
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  return match.match(buffer.data(), buffer.data() + text.size());
}

TEST(MatchStripped, Examples) {
  struct Case { std::string text; std::string pattern; int16_t want; };
  const std::string long_prefix(40, 'x');  // puts the cases behind two whole blocks
  const Case cases[] = {
      {sj("東京　タワー") + "\r\n", sj("京タ"), 1},   // a full-width space inside
      {"AB\r\nCD", "BC", 1},                          // a line end inside
      {"A B", "AB", 1},
      {"AB", "A B", 0},                               // the pattern keeps its blanks
      {"\x81 \x40", "\x81\x40", 0},                   // 0x81 takes the blank with it
      {"\x81\x40\x40", "\x40", 1},                    // the second 0x40 stays
      {"\x81\x81\x40Z", "\x81Z", 0},                  // a pair, then @ and Z
      {"\x81\x81\x40Z", "\x40Z", 1},
      {"\x81\x40Z", "\x81", 0},
      // Terms only where characters begin, and ending where they end.
      {sj("海"), "C", 0},
      {sj("海 C"), "C", 1},
      {sj("東 京"), sj("東京"), 1},
      {sj("宴") + "\r\nA", sj("ア"), 0},               // 0x89 0x83, then A
      {sj("求@"), "@", 1},                              // 0x8B 0x81, then @
      {sj("求@"), "\x81\x40", 0},
      {"AB \x83", "B\x83", 1},                         // a lone lead byte ends the text
      {"A\x83 ", "\x83", 0},                           // 0x83 takes the blank with it
      {sj("Aア"), "A\x83", 0},
      {"ABC", "", 0},
      {"ABC", "C,A", 1},                              // two terms: stripped first
      {"A,B", ",B", 1},                               // a comma that begins the term
      {"1990 ", "1985-1995", 1},                      // a range
      {"ZZ", "A,Z", 0},
      {std::string("AB\0CD", 5), "CD", 0},           // the text ends at its zero byte
      {std::string("AB\0CD", 5), "AB", 1},
      {std::string("A\0B", 3), "AB", 0},
      // Terms looked for by a later, less common character, and read back from it.
      {sj("の\r\n休み"), sj("の休"), 1},
      {sj("海休"), "C" + sj("休"), 0},                 // C is the second byte of 海
      {sj("海 C休"), "C" + sj("休"), 1},
      {sj("ぁの休"), sj("あの休"), 0},
      {"A" + std::string(300, ' ') + sj("東"), "A" + sj("東"), 1},  // a long way back
      {std::string(300, '\x88') + "Z" + sj("東"), "Z" + sj("東"), 1},
      {std::string(301, '\x88') + "Z" + sj("東"), "Z" + sj("東"), 0},  // Z is a second byte
      {std::string(301, '\x88') + "Z" + sj("東 Z東"), "Z" + sj("東"), 1},
  };
  for (const Case& c : cases) {
    for (const std::string& prefix : {std::string(), long_prefix}) {
      SCOPED_TRACE(::testing::PrintToString(prefix + c.text) + " " + ::testing::PrintToString(c.pattern));
      const std::string text = c.pattern.find('-') == std::string::npos ? prefix + c.text : c.text;
      EXPECT_EQ(by_definition(text, c.pattern), c.want);
      EXPECT_EQ(in_place(text, c.pattern), c.want);
      // Chosen on the text itself, the probe is the term's character it holds least often
      // (one it does not hold at all where it can).
      EXPECT_EQ(chosen_in_place(text, c.pattern, text), c.want);
    }
  }
}

TEST(MatchStripped, EqualsStripThenMatchOnRandomTexts) {
  // Few kinds of bytes, so that terms are found across blanks, full-width spaces and
  // 16- and 32-byte block boundaries, behind runs of lead bytes; patterns of one to four
  // bytes as a stripped keyword has them, now and then with a comma or a dash.
  const char alphabet[] = {' ', '\r', '\n', '\x81', '\x40', 'A', 'B',
                           '\x83', '\xE0', ',', '-', '1'};
  std::mt19937 random(5);
  std::uniform_int_distribution<int> pick(0, sizeof alphabet - 1), length(0, 110);
  std::uniform_int_distribution<int> pattern_length(1, 4), plain(0, 99);
  int found = 0;
  std::string sample;
  for (int i = 0; i < 30000; ++i) {
    std::string text;
    for (int n = length(random); n > 0; --n)
      text += plain(random) < 30 ? 'A' + static_cast<char>(random() % 3) : alphabet[pick(random)];
    std::string raw_pattern;
    for (int n = pattern_length(random); n > 0; --n)
      raw_pattern += plain(random) < 60 ? 'A' + static_cast<char>(random() % 3) : alphabet[pick(random)];
    std::vector<char> pattern(raw_pattern.size() + 1);
    strip_blanks(pattern.data(), raw_pattern.c_str());
    if (i % 4 == 0 && !text.empty()) text[random() % text.size()] = '\0';  // an early end
    const int16_t want = by_definition(text, pattern.data());
    found += want;
    ASSERT_EQ(in_place(text, pattern.data()), want)
        << ::testing::PrintToString(text) << " " << ::testing::PrintToString(std::string(pattern.data()));
    // the previous text as the sample: each character of the pattern is the probe now and then
    ASSERT_EQ(chosen_in_place(text, pattern.data(), sample), want)
        << ::testing::PrintToString(text) << " " << ::testing::PrintToString(std::string(pattern.data()));
    sample = text;
  }
  EXPECT_GT(found, 3000);  // the cases are not all misses
}

}  // namespace
}  // namespace veldor
