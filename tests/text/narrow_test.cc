// Width narrowing of typed answers and result-list columns.
#include "text/narrow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/sjis.h"
#include "text/fold_engine.h"

namespace veldor {
namespace {

using testing::sj;
using testing::u8;

TEST(NarrowForDisplay, Examples) {
  struct Case { const char* src; const char* want; };
  const Case cases[] = {
      {"Ｔｏｍ　Ｃｒｕｉｓｅ", "Tom　Cruise"},  // the full-width space stays, case stays
      {"Tom Cruise", "TomCruise"},              // ASCII spaces are removed
      {"１９９０．１２", "1990.12"},            // ． becomes a full stop ...
      {"1990.12", "199012"},                    // ... while a full stop is removed
      {"ミュージック", "ﾐｭｰｼﾞｯｸ"},              // small kana stay small
      {"「ＡＢＣ」『ｘ』", "｢ABC｣｢x｣"},
      {"ヴァイオリン ヴ", "ﾊﾞｲｵﾘﾝﾌﾞ"},
      {"ヴ ァ", "ﾌﾞｧ"},                         // a space keeps ヴァ apart
      {"ヵヶヮヰヱ", "ｶｹﾜｲｴ"},
      {"《Ａ》〈Ｂ〉【Ｃ】〔Ｄ〕", "<<A>><B>(C)(D)"},
      {"￥１，０００－", "\\1,000-"},
      {"ティ ムズ", "ﾃｨﾑｽﾞ"},                    // no spelling variants here
      {"ｱｲｳ ﾞ abc", "ｱｲｳﾞabc"},                 // half-width kana and ASCII lower case pass
      {"ひらがな漢字", "ひらがな漢字"},
      {"\xef\xbd\x8d", "m"},                    // ｍ: a full-width answer letter
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    const std::string src = sj(c.src);
    std::vector<char> out(src.size() + 1, '\x7F');
    narrow_for_display(out.data(), src.c_str());
    EXPECT_EQ(u8(out.data()), c.want);
    std::string in_place = src;
    narrow_for_display(in_place.data(), in_place.c_str());
    EXPECT_EQ(u8(in_place.c_str()), c.want);
  }
}

// ASCII texts take the table's scan instead of the engine: the same result for every
// pair of bytes 0x01-0x7F and for random ASCII texts.
TEST(NarrowForDisplay, AsciiTextsAsTheEngineNarrowsThem) {
  auto engine = [](const std::string& text) {
    std::vector<char> out(text.size() + 1);
    display_fold_engine().apply(out.data(), text.c_str());
    return std::string(out.data());
  };
  auto narrowed = [](const std::string& text) {
    std::vector<char> out(text.size() + 1);
    narrow_for_display(out.data(), text.c_str());
    return std::string(out.data());
  };
  for (int a = 1; a < 0x80; ++a) {
    for (int b = 1; b < 0x80; ++b) {
      const std::string text{static_cast<char>(a), static_cast<char>(b)};
      ASSERT_EQ(narrowed(text), engine(text)) << a << " " << b;
    }
  }
  uint32_t state = 3;
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int k = round % 60; k > 0; --k) {
      state = state * 1103515245u + 12345u;
      text += static_cast<char>(1 + (state >> 16) % 0x7F);
    }
    ASSERT_EQ(narrowed(text), engine(text)) << text;
  }
}

TEST(NarrowForDisplay, LoneLeadByteAtTheEnd) {
  for (std::string text : {std::string("3\x82"), std::string("\x81"), std::string(" \xE0")}) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);  // the heap block ends at the terminator
    narrow_for_display(buffer.data(), buffer.data());
    EXPECT_EQ(std::string(buffer.data()), text[0] == ' ' ? text.substr(1) : text);
  }
}

}  // namespace
}  // namespace veldor
