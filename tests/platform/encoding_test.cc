// The built-in CP932 tables: known values, the error rules, and everything against the C
// library's own converter (tests/support/iconv_cp932.h): every byte and pair decoded, every
// scalar value encoded, malformed UTF-8, and random texts both ways.
#include "platform/encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/iconv_cp932.h"

namespace veldor {
namespace {

using testing::IconvCp932;

TEST(Encoding, KnownCharactersBothWays) {
  struct Case {
    const char* utf8;
    std::string sjis;
  };
  const Case cases[] = {
      {"ア", "\x83\x41"}, {"ｱ", "\xB1"},     {"ー", "\x81\x5B"}, {"－", "\x81\x7C"},
      {"￥", "\x81\x8F"}, {"■", "\x81\xA1"}, {"○", "\x81\x9B"}, {"A1 ", "A1 "},
      {"ﾟ", "\xDF"},      {"", ""},          {"\\~", "\\~"},     {"纊", "\xFA\x5C"},
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    size_t bad = 99;
    EXPECT_TRUE(utf8_to_sjis(c.utf8, out, &bad)) << c.utf8;
    EXPECT_EQ(out, c.sjis) << c.utf8;
    EXPECT_EQ(sjis_to_utf8(c.sjis), c.utf8) << c.utf8;
  }
}

// Several code points share one code; the code decodes to one of them, and a code that
// has a twin decodes to the character whose own code is the twin.
TEST(Encoding, SharedCodesGoOneWayBack) {
  struct Case {
    const char* utf8;
    std::string sjis;
    const char* back;
  };
  const Case cases[] = {
      {"\u00A5", "\\", "\\"},                  // yen sign
      {"\u203E", "~", "~"},                    // overline
      {"\u301C", "\x81\x60", "\uFF5E"},        // wave dash
      {"\u2212", "\x81\x7C", "\uFF0D"},        // minus sign
      {"\u00AC", "\x81\xCA", "\uFFE2"},        // not sign
      {"\u2014", "\x81\x5C", "\u2015"},        // em dash
      {"a\U000E0001b", "ab", "ab"},            // a tag character: accepted, dropped
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_TRUE(utf8_to_sjis(c.utf8, out)) << c.utf8;
    EXPECT_EQ(out, c.sjis) << c.utf8;
    EXPECT_EQ(sjis_to_utf8(c.sjis), c.back) << c.utf8;
  }
  // The NEC-selected row and the IBM row hold the same kanji; both decode to it, and it
  // encodes to the IBM code.
  EXPECT_EQ(sjis_to_utf8("\xED\x40"), "纊");
  EXPECT_EQ(sjis_to_utf8("\xFA\x5C"), "纊");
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

// One conversion compared with the converter's: result, output (also the part converted
// before a failure) and the offset of the failure.
struct Encoded {
  bool ok = false;
  std::string out;
  size_t bad = 0;
  bool operator==(const Encoded&) const = default;
};

std::string shown(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char c : bytes) {
    text += text.empty() ? "" : " ";
    text += kHex[c >> 4];
    text += kHex[c & 15];
  }
  return "[" + text + "]";
}

std::ostream& operator<<(std::ostream& os, const Encoded& e) {
  return os << (e.ok ? "ok " : "refused at ") << (e.ok ? "" : std::to_string(e.bad) + " ")
            << shown(e.out);
}

class EncodingAgainstIconv : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(iconv_.ok()) << "the C library has no CP932 converter";
  }

  Encoded ours(const std::string& utf8) {
    Encoded e;
    e.ok = utf8_to_sjis(utf8, e.out, &e.bad);
    if (e.ok) e.bad = 0;
    return e;
  }
  Encoded theirs(const std::string& utf8) {
    Encoded e;
    e.ok = iconv_.utf8_to_sjis(utf8, e.out, &e.bad);
    if (e.ok) e.bad = 0;
    return e;
  }

  // Counts a difference, and shows the first few of them.
  void encode_same(const std::string& utf8) {
    const Encoded want = theirs(utf8);
    const Encoded got = ours(utf8);
    if (got != want && ++differences_ <= 10) {
      ADD_FAILURE() << "encoding " << shown(utf8) << ": " << got << ", iconv " << want;
    }
  }
  void decode_same(const std::string& sjis) {
    const std::string want = iconv_.sjis_to_utf8(sjis);
    const std::string got = sjis_to_utf8(sjis);
    if (got != want && ++differences_ <= 10) {
      ADD_FAILURE() << "decoding " << shown(sjis) << ": " << shown(got) << ", iconv "
                    << shown(want);
    }
  }

  IconvCp932 iconv_;
  int differences_ = 0;
};

TEST_F(EncodingAgainstIconv, DecodesEveryByteAndPair) {
  for (unsigned first = 0; first < 256; ++first) {
    const std::string one(1, static_cast<char>(first));
    decode_same(one);
    decode_same(one + "A");
    for (unsigned second = 0; second < 256; ++second) {
      const std::string pair = one + static_cast<char>(second);
      decode_same(pair);
      decode_same(pair + "A");
    }
  }
  EXPECT_EQ(differences_, 0);
}

std::string utf8_of(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

TEST_F(EncodingAgainstIconv, EncodesEveryScalarValue) {
  int encodable = 0;
  for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string utf8 = utf8_of(cp);
    encode_same(utf8);
    std::string out;
    if (utf8_to_sjis(utf8, out)) ++encodable;
  }
  EXPECT_EQ(differences_, 0);
  EXPECT_GT(encodable, 9000);  // the tables are there at all
}

// Malformed UTF-8, with the offsets the converter reports: the table holds them, and the
// converter is asked too.
TEST_F(EncodingAgainstIconv, MalformedUtf8RefusedWhereItStarts) {
  struct Case {
    std::string utf8;
    size_t offset;
  };
  const std::vector<Case> cases = {
      {"\xC0\x80", 0},                  // overlong NUL
      {"a\xC1\xBF", 1},                 // overlong DEL
      {"\xE0\x81\x81", 0},              // overlong in three bytes
      {"\xE0\x9F\xBF", 0},              // the last three-byte overlong form
      {"\xF0\x80\x81\x81", 0},          // overlong in four bytes
      {"\xF0\x8F\xBF\xBF", 0},          // the last four-byte overlong form
      {"\xED\xA0\x80", 0},              // high surrogate
      {"ア\xED\xBF\xBF", 3},            // low surrogate
      {"\xED\xA0\xBD\xED\xB8\x80", 0},  // a surrogate pair spelled out
      {"\xF4\x90\x80\x80", 0},          // U+110000
      {"\xF7\xBF\xBF\xBF", 0},          // U+1FFFFF
      {"\xF8\x88\x80\x80\x80", 0},      // five bytes
      {"\xFC\x84\x80\x80\x80\x80", 0},  // six bytes
      {"ab\xC3", 2},                    // cut short at the end: two-byte
      {"ア\xE3\x82", 3},                // three-byte
      {"\xF0\x9F\x98", 0},              // four-byte
      {"\xE3\x82" "a", 0},              // cut short before ASCII
      {"ア\xE3ア", 3},                  // cut short before another character
      {"\xF0\x9F\x98\xE3\x82\xA2", 0},  // four-byte cut short before a three-byte
      {"\x80", 0},                      // lone continuation bytes
      {"ア\xBF", 3},
      {"a\x80\x80", 1},
      {"\xC0", 0},                      // bytes that never begin a character
      {"x\xC1", 1},
      {"\xF5\x80\x80\x80", 0},
      {"\xF6", 0},
      {"ab\xFE", 2},
      {"\xFF\xFE", 0},
      {"\xEF\xBB\xBF" "A", 0},          // a byte order mark has no form
      {"ア\xEF\xBF\xBD", 3},            // nor has U+FFFD
  };
  for (const Case& c : cases) {
    const Encoded want = theirs(c.utf8);
    EXPECT_FALSE(want.ok) << shown(c.utf8);
    EXPECT_EQ(want.bad, c.offset) << shown(c.utf8) << " (iconv)";
    EXPECT_EQ(ours(c.utf8), want) << shown(c.utf8);
  }
  for (unsigned byte : {0xC0u, 0xC1u, 0xF5u, 0xF6u, 0xF7u, 0xF8u, 0xFBu, 0xFCu, 0xFEu, 0xFFu}) {
    for (const char* after : {"", "\x80", "\x80\x80", "\xBF\xBF\xBF", "A"}) {
      encode_same("ア" + std::string(1, static_cast<char>(byte)) + after);
    }
  }
  EXPECT_EQ(differences_, 0);
}

// Random texts of characters with and without forms, some broken: dropped, doubled and
// stray bytes, cut short.
TEST_F(EncodingAgainstIconv, RandomTextsBothWays) {
  std::mt19937 random(20261222);
  const auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  // Texts of CP932: pairs, single bytes, anything.
  const auto sjis_text = [&] {
    std::string s;
    const uint32_t length = pick(24);
    for (uint32_t i = 0; i < length; ++i) {
      switch (pick(4)) {
        case 0:
          s += static_cast<char>(0x20 + pick(0x5F));
          break;
        case 1:
          s += static_cast<char>(pick(2) ? 0x81 + pick(0x1F) : 0xE0 + pick(0x1D));
          s += static_cast<char>(0x40 + pick(0xBD));
          break;
        case 2:
          s += static_cast<char>(0xA0 + pick(0x40));
          break;
        default:
          s += static_cast<char>(pick(256));
      }
    }
    return s;
  };
  for (int round = 0; round < 20000; ++round) decode_same(sjis_text());

  for (int round = 0; round < 20000; ++round) {
    // Characters the decoder makes, some without a form (U+FFFD), others of any value.
    std::string utf8 = iconv_.sjis_to_utf8(sjis_text());
    for (uint32_t extra = pick(3); extra > 0; --extra) {
      uint32_t cp = pick(4) ? pick(0x10000) : pick(0x110000);
      if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xE0000 + pick(0x100);  // tag characters
      utf8.insert(pick(static_cast<uint32_t>(utf8.size()) + 1), utf8_of(cp));
    }
    if (!utf8.empty()) {
      const uint32_t at = pick(static_cast<uint32_t>(utf8.size()));
      switch (pick(5)) {
        case 0:
          utf8.erase(at, 1);
          break;
        case 1:
          utf8.insert(at, 1, utf8[at]);
          break;
        case 2:
          utf8.insert(at, 1, static_cast<char>(pick(256)));
          break;
        case 3:
          utf8.resize(at);
          break;
        default:
          break;  // left whole
      }
    }
    encode_same(utf8);
  }
  EXPECT_EQ(differences_, 0);
}

}  // namespace
}  // namespace veldor
