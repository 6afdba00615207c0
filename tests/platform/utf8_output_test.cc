#include "platform/utf8_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "platform/sjis_bytes.h"

namespace veldor {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

// Converts the pieces with one converter, as consecutive writes.
std::string convert(const std::vector<std::string>& pieces, bool pad) {
  Utf8Output output(pad);
  std::string out;
  for (const std::string& piece : pieces) output.convert(piece, out);
  return out;
}

TEST(Utf8Output, ConvertsAcrossWrites) {
  struct Case {
    std::vector<std::string> pieces;
    std::string want;
  };
  const Case cases[] = {
      {{"\x83\x41"}, "ア"},
      {{"\x83", "\x41"}, "ア"},                     // the echo writes one byte at a time
      {{"\x83", "", "\x41" "b"}, "アb"},            // an empty write keeps the lead waiting
      {{"\xB1\xDF\xA1"}, "ｱﾟ｡"},                    // half-width katakana
      {{"\x1B[2J\x1B[A\r\n\b  \b\b"}, "\x1B[2J\x1B[A\r\n\b  \b\b"},
      {{"\\~"}, "\\~"},
      {{"\x80\xA0\xFD\xFE\xFF"}, kFffd + kFffd + kFffd + kFffd + kFffd},
      {{"\x83", "\n"}, kFffd + "\n"},               // lead byte without a trail
      {{"\x83\x1B[A"}, kFffd + "\x1B[A"},
      {{"\x85\x40" "a"}, kFffd + "a"},              // a pair without a character
      {{"\x88\x9F\x83"}, "亜"},                     // a lead at the very end waits
  };
  for (const Case& c : cases) EXPECT_EQ(convert(c.pieces, false), c.want) << c.want;
}

// Every lead and trail byte pair comes out as the CP932 conversion gives it (U+FFFD for a
// pair without a character), the known characters among them.
TEST(Utf8Output, EveryPairAsTheConversionGivesIt) {
  Utf8Output output;
  for (unsigned lead = 0; lead < 256; ++lead) {
    if (!is_sjis_lead(lead)) continue;
    for (unsigned trail = 0; trail < 256; ++trail) {
      if (!is_sjis_trail(trail)) continue;
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      std::string out;
      output.convert(pair, out);
      ASSERT_EQ(out, sjis_to_utf8(pair)) << std::hex << lead << " " << trail;
    }
  }
  std::string out;
  output.convert("\x83\x41\x81\x5B\x81\x7C\x81\x8F\x81\xA1\x81\x9B\x85\x40", out);
  EXPECT_EQ(out, "アー－￥■○" + kFffd);
}

TEST(Utf8Output, FinishEndsATextAtItsLastByte) {
  Utf8Output output;
  std::string out;
  output.convert("a\x88\x9F\x83", out);
  output.finish(out);  // the waiting lead byte has no trail: it is not joined to "A" below
  output.convert("\x41", out);
  output.finish(out);  // nothing waits: nothing is added
  EXPECT_EQ(out, "a亜" + kFffd + "A");
}

TEST(Utf8Output, PadsAmbiguousWidthOnNarrowTerminals) {
  struct Case {
    std::string sjis;
    std::string narrow;  // padded
  };
  const Case cases[] = {
      {"\x81\xA1\x81\xA1|", "■ ■ |"},
      {"\x81\x9B\x81\x9C\x81\xA6\x81\xA8", "○ ● ※ → "},
      {"\x83\x41\x81\x5B\x82\x60", "アーＡ"},      // wide characters stay as they are
      {"\x84\x40\x87\x40", "А ① "},
      {"\x85\x40|", kFffd + " |"},                  // a replaced pair keeps its two columns
      {"\x80|", kFffd + "|"},                       // a replaced single byte has one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert({c.sjis}, true), c.narrow);
    std::string split_first(1, c.sjis[0]);
    EXPECT_EQ(convert({split_first, c.sjis.substr(1)}, true), c.narrow);
    std::string wide = c.narrow;
    for (size_t at; (at = wide.find(' ')) != std::string::npos;) wide.erase(at, 1);
    EXPECT_EQ(convert({c.sjis}, false), wide);
  }
}

TEST(AmbiguousWidth, TableMembers) {
  struct Case {
    unsigned lead, trail;
    bool ambiguous;
  };
  const Case cases[] = {
      {0x81, 0xA1, true},   // ■
      {0x81, 0x9B, true},   // ○
      {0x83, 0x9F, true},   // Α, the first Greek capital
      {0xF0, 0x40, true},   // user-defined area
      {0x81, 0x40, false},  // ideographic space
      {0x83, 0x41, false},  // ア
      {0x88, 0x9F, false},  // 亜
      {0x81, 0x4B, false},  // ゛ just before ´ (0x814C)
  };
  for (const Case& c : cases) EXPECT_EQ(is_ambiguous_width(c.lead, c.trail), c.ambiguous);
}

TEST(AmbiguousWidth, GeneratedTableIsCurrent) {
  const char* source = std::getenv("VELDOR_SOURCE_DIR");
  if (source == nullptr) GTEST_SKIP() << "VELDOR_SOURCE_DIR not set";
  const std::string command =
      std::string("python3 '") + source + "/tools/gen_ambiguous_width.py' --check";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
}  // namespace veldor
