// Width narrowing of typed answers and result-list columns.
#include "text/narrow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sjis.h"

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
