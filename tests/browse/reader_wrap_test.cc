// Continuation lines of long fields and name lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "browse/reader.h"
#include "session/session.h"
#include "support/scripted_console.h"
#include "support/sjis.h"

namespace veldor {
namespace {

using testing::ScriptedConsole;
using testing::sj;
using testing::u8;

// The indent is not counted in the width of a continuation line: 130 bytes give pieces of 57, 57
// and 16.
const std::string kIndent = "\n\x81\x40\x81\x40\x81\x40";  // line end and three full-width spaces

std::string rep(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// Both text and want are Shift-JIS already, so want is compared with the screen as it is; u8()
// only makes a failure readable.
struct WrapCase {
  const char* name;
  std::string text;
  std::string want;
};

class WrapTest : public ::testing::Test {
 protected:
  // The session is built on the console and on *files, so both are declared before it: members are
  // constructed in order of declaration and destroyed in reverse.
  WrapTest() : files(make_posix_files()), s(console, *files) {}
  ScriptedConsole console;
  std::unique_ptr<Files> files;
  Session s;
};

// A field of up to 58 bytes before its line end stays whole. A longer one is cut at 57 bytes, or
// at 56 where byte 57 would split a double-byte character. A voiced mark may follow as byte 58,
// because it belongs to the kana before it.
TEST_F(WrapTest, LongFieldsBreakAfterWholeCharacters) {
  const std::string a = sj("あ");
  const std::string voiced = "\xB6\xDE";  // ｶﾞ
  const WrapCase cases[] = {
      {"59 bytes print whole", rep("A", 58) + "\n", rep("A", 58) + "\n"},
      {"70 single-byte", rep("A", 70) + "\n", rep("A", 57) + kIndent + rep("A", 13) + "\n"},
      {"double-byte breaks after 56", rep(a, 35) + "\n", rep(a, 28) + kIndent + rep(a, 7) + "\n"},
      {"odd start fills 57", "A" + rep(a, 30) + "\n",
       "A" + rep(a, 28) + kIndent + rep(a, 2) + "\n"},
      {"voiced mark stays with its kana", rep("A", 56) + voiced + rep("B", 20) + "\n",
       rep("A", 56) + voiced + kIndent + rep("B", 20) + "\n"},
      {"two continuation lines", rep("C", 130) + "\n",
       rep("C", 57) + kIndent + rep("C", 57) + kIndent + rep("C", 16) + "\n"},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    console.screen.clear();
    wrap_text(s, c.text.c_str());
    EXPECT_EQ(console.screen, c.want) << u8(console.screen);
  }
}

// The separator at a break is dropped, together with a space behind it; separators inside a piece
// stay. Offsets count from 0: in the case of byte 59, 30 + 1 + 28 bytes come before the second
// slash, so the break falls back to the one at 30. The rest is measured anew, which is why
// 40/40/40 breaks twice.
TEST_F(WrapTest, NameListsBreakAtTheLastSeparatorWithinByte58) {
  const std::string slash = sj("／");
  const WrapCase cases[] = {
      {"short list whole", "A/B/C\n", "A/B/C\n"},
      {"slash at 50", rep("A", 50) + "/" + rep("B", 29) + "\n",
       rep("A", 50) + kIndent + rep("B", 29) + "\n"},
      {"space after the separator skipped", rep("A", 50) + "/ " + rep("B", 28) + "\n",
       rep("A", 50) + kIndent + rep("B", 28) + "\n"},
      {"full-width separator, last one wins",
       rep("A", 20) + "/" + rep("A", 19) + slash + rep("B", 30) + "\n",
       rep("A", 20) + "/" + rep("A", 19) + kIndent + rep("B", 30) + "\n"},
      {"separator at byte 59 is too far",
       rep("A", 30) + "/" + rep("A", 28) + "/" + rep("B", 10) + "\n",
       rep("A", 30) + kIndent + rep("A", 28) + "/" + rep("B", 10) + "\n"},
      {"no separator: cut like a long field", rep("A", 100) + "\n",
       rep("A", 57) + kIndent + rep("A", 43) + "\n"},
      {"several breaks", rep("A", 40) + "/" + rep("B", 40) + "/" + rep("C", 40) + "\n",
       rep("A", 40) + kIndent + rep("B", 40) + kIndent + rep("C", 40) + "\n"},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    console.screen.clear();
    // A copy, because the cases are const and wrap_names gets a pointer to writable text.
    std::string text = c.text;
    wrap_names(s, text.data());
    EXPECT_EQ(console.screen, c.want) << u8(console.screen);
  }
}

}  // namespace
}  // namespace veldor
