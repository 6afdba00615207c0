#include "platform/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace veldor {
namespace {

TEST(Encoding, KnownCharactersBothWays) {
  struct Case {
    const char* utf8;
    std::string sjis;
  };
  const Case cases[] = {
      {"ア", "\x83\x41"}, {"ｱ", "\xB1"},     {"ー", "\x81\x5B"}, {"－", "\x81\x7C"},
      {"￥", "\x81\x8F"}, {"■", "\x81\xA1"}, {"○", "\x81\x9B"}, {"A1 ", "A1 "},
      {"ﾟ", "\xDF"},      {"", ""},
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    size_t bad = 99;
    EXPECT_TRUE(utf8_to_sjis(c.utf8, out, &bad)) << c.utf8;
    EXPECT_EQ(out, c.sjis) << c.utf8;
    EXPECT_EQ(sjis_to_utf8(c.sjis), c.utf8) << c.utf8;
  }
}

TEST(Encoding, RefusesCharacterWithoutFormAtItsOffset) {
  struct Case {
    const char* utf8;
    size_t offset;
  };
  const Case cases[] = {
      {"ab\xF0\x9F\x98\x80", 2},  // an emoji
      {"アé", 3},                 // é has no CP932 form
      {"x\xC3", 1},               // UTF-8 cut short
      {"\xFF", 0},                // not UTF-8 at all
  };
  for (const Case& c : cases) {
    std::string out;
    size_t bad = 99;
    EXPECT_FALSE(utf8_to_sjis(c.utf8, out, &bad)) << c.utf8;
    EXPECT_EQ(bad, c.offset) << c.utf8;
  }
}

TEST(Encoding, BytesWithoutCharacterBecomeReplacement) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string sjis;
    std::string utf8;
  };
  const Case cases[] = {
      {"\x80", fffd},
      {"\xA0", fffd},
      {"a\xFD\xFE\xFF", "a" + fffd + fffd + fffd},
      {"\x83", fffd},                // lone lead byte at the end
      {"\x83\n", fffd + "\n"},       // lead byte before a byte that cannot trail
      {"\x85\x40z", fffd + "z"},     // an unassigned pair is one replacement
      {"\x1B[2J\r\n\b", "\x1B[2J\r\n\b"},
  };
  for (const Case& c : cases) EXPECT_EQ(sjis_to_utf8(c.sjis), c.utf8);
}

}  // namespace
}  // namespace veldor
