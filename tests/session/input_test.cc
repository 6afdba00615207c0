/*
 * Checks how a session takes typed input at three levels: a whole answer through prompt_command,
 * an edited line through read_line and a single key through wait_for_key or read_key. A scripted
 * console supplies Shift-JIS key bytes and records what is shown, so the tests can compare the
 * echo and the number of keys left unread. The prompt tests share the fixture's console and
 * session, while the line and key tables build a new pair for each row. The last two tests end
 * input by running out of keys and by a signal, and both arrive as a ProgramExit.
 */
#include "session/input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "session/session.h"
#include "shell_fixture.h"

namespace veldor::testing {
namespace {

using InputTest = ShellTest;

const std::string kWrong = "\n番号またはコマンドが間違っています.\n\n";

// A command comes back in result as a capital letter, whichever case or width was typed. An
// accepted number and a wrong answer both give result 0, so last_command tells them apart: it
// holds the first digit typed for a number and 0 for a wrong answer. Free text gives its first
// character, or 0xFF when the line is empty.
struct PromptCase {
  const char* letters;
  // Numbers from 1 up to this one are accepted. 0 means that none is, which is why 1 is wrong at a
  // yes/no question.
  uint16_t max_number;
  // Decides what a bare Return stands for: a wrong answer, or the letter Y, G or N as if it had
  // been typed. With kFreeText an empty line is an answer too.
  ReturnMeans means;
  const char* keys;  // UTF-8, Return included
  int result;
  int last_command;
  // Set even when the answer is wrong: 7 with a maximum of 6 leaves 7 here. The value wraps in 16
  // bits before the range check, so 65539 becomes 65539 - 65536 = 3 and passes.
  uint16_t last_number;
  bool wrong;
};

// One row per kind of answer, over the calls the screens make.
const PromptCase kPromptCases[] = {
    // main menu
    {"MHQmhq", 6, ReturnMeans::kWrong, "m\r", 'M', 'M', 0, false},
    {"MHQmhq", 6, ReturnMeans::kWrong, "M\r", 'M', 'M', 0, false},
    {"MHQmhq", 6, ReturnMeans::kWrong, "ｍ\r", 'M', 'M', 0, false},
    {"MHQmhq", 6, ReturnMeans::kWrong, "Ｍ\r", 'M', 'M', 0, false},
    {"MHQmhq", 6, ReturnMeans::kWrong, "q\r", 'Q', 'Q', 0, false},
    {"MHQmhq", 6, ReturnMeans::kWrong, "3\r", 0, '3', 3, false},
    {"MHQmhq", 6, ReturnMeans::kWrong, "３\r", 0, '3', 3, false},
    {"MHQmhq", 6, ReturnMeans::kWrong, "1.\r", 0, '1', 1, false},
    {"MHQmhq", 6, ReturnMeans::kWrong, "１\r", 0, '1', 1, false},
    {"MHQmhq", 6, ReturnMeans::kWrong, " 2 \r", 0, '2', 2, false},
    {"MHQmhq", 6, ReturnMeans::kWrong, "3M\r", 0, '3', 3, false},  // number before letter
    {"MHQmhq", 6, ReturnMeans::kWrong, "6\r", 0, '6', 6, false},
    {"MHQmhq", 6, ReturnMeans::kWrong, "7\r", 0, 0, 7, true},
    {"MHQmhq", 6, ReturnMeans::kWrong, "0\r", 0, 0, 0, true},
    {"MHQmhq", 6, ReturnMeans::kWrong, "-1\r", 0, 0, 65535, true},
    {"MHQmhq", 6, ReturnMeans::kWrong, "65539\r", 0, '6', 3, false},  // 16-bit wrap
    {"MHQmhq", 6, ReturnMeans::kWrong, "\r", 0, 0, 0, true},
    {"MHQmhq", 6, ReturnMeans::kWrong, "x\r", 0, 0, 0, true},
    {"MHQmhq", 6, ReturnMeans::kWrong, "ア\r", 0, 0, 0, true},
    {"MHQmhq", 6, ReturnMeans::kWrong, "Mx\r", 'M', 'M', 0, false},  // first character counts
    // database menu and code selection
    {"MFHQmfhq", 5, ReturnMeans::kWrong, "f\r", 'F', 'F', 0, false},
    {"MFHQmfhq", 5, ReturnMeans::kWrong, "5\r", 0, '5', 5, false},
    {"MFHQmfhq", 5, ReturnMeans::kWrong, "6\r", 0, 0, 6, true},
    // yes/no questions
    {"YNyn", 0, ReturnMeans::kYes, "\r", 'Y', 'Y', 0, false},
    {"YNyn", 0, ReturnMeans::kYes, "ｙ\r", 'Y', 'Y', 0, false},
    {"YNyn", 0, ReturnMeans::kYes, "n\r", 'N', 'N', 0, false},
    {"YNyn", 0, ReturnMeans::kYes, "Ｎ\r", 'N', 'N', 0, false},
    {"YNyn", 0, ReturnMeans::kYes, "1\r", 0, 0, 1, true},  // no numbers at all
    {"YNyn", 0, ReturnMeans::kYes, "q\r", 0, 0, 0, true},
    // search form and index menu
    {"MFGUHQmfguhq", 14, ReturnMeans::kGo, "\r", 'G', 'G', 0, false},
    {"MFGUHQmfguhq", 14, ReturnMeans::kGo, "u\r", 'U', 'U', 0, false},
    {"MFGUHQmfguhq", 14, ReturnMeans::kGo, "14\r", 0, '1', 14, false},
    {"MFGUHQmfguhq", 14, ReturnMeans::kGo, "15\r", 0, 0, 15, true},
    {"MSFGHQmsfghq", 4, ReturnMeans::kGo, "s\r", 'S', 'S', 0, false},
    // result list and reader
    {"MSFBNHQmsfbnhq", 20, ReturnMeans::kNext, "\r", 'N', 'N', 0, false},
    {"MSFBNHQmsfbnhq", 20, ReturnMeans::kNext, "b\r", 'B', 'B', 0, false},
    {"MSFBNHQmsfbnhq", 20, ReturnMeans::kNext, "20\r", 0, '2', 20, false},
    {"MSFBNHQmsfbnhq", 20, ReturnMeans::kNext, "21\r", 0, 0, 21, true},
    {"MSFBNRHQmsfbnrhq", 3, ReturnMeans::kNext, "r\r", 'R', 'R', 0, false},
    {"MSFNRBCWHQmsfnrbcwhq", 0, ReturnMeans::kNext, "\r", 'N', 'N', 0, false},
    {"MSFNRBCWHQmsfnrbcwhq", 0, ReturnMeans::kNext, "ｗ\r", 'W', 'W', 0, false},
    {"MSFNRBCWHQmsfnrbcwhq", 0, ReturnMeans::kNext, "1\r", 0, 0, 1, true},
    // value entry: free text, never wrong
    {"", 0, ReturnMeans::kFreeText, "\r", 0xFF, 0xFF, 0, false},
    {"", 0, ReturnMeans::kFreeText, "abc\r", 'A', 'A', 0, false},
    {"", 0, ReturnMeans::kFreeText, "5\r", '5', '5', 5, false},
    {"", 0, ReturnMeans::kFreeText, "ｘ\r", 'X', 'X', 0, false},
};

TEST_F(InputTest, PromptClassifiesAnswers) {
  for (const PromptCase& c : kPromptCases) {
    SCOPED_TRACE(std::string(c.letters) + " / " + c.keys);
    // The rows share one console, so the screen is emptied here, and the key count at the end of
    // the row proves that nothing is left over for the next one.
    console_.screen.clear();
    console_.add_keys(sj(c.keys));
    const int result = prompt_command(s(), c.letters, c.max_number, c.means);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(s().input.last_command, c.last_command);
    EXPECT_EQ(s().input.last_number, c.last_number);
    // The echo is the line as typed, blanks and full-width letters included, less its closing
    // Return. The console shows a line feed in place of that.
    const std::string echo = sj(c.keys).substr(0, std::strlen(sj(c.keys).c_str()) - 1);
    EXPECT_EQ(u8(console_.screen), u8(echo) + "\n" + (c.wrong ? kWrong : ""));
    if (c.wrong) {
      EXPECT_STREQ(s().input.normalised_answer, "");
    }
    EXPECT_EQ(console_.keys_left(), 0u);
  }
}

// input_line keeps the bytes as typed, while normalised_answer has the full-width letters turned
// into single-byte ones and the blank dropped.
TEST_F(InputTest, PromptKeepsRawAndNormalisedAnswers) {
  console_.add_keys(sj("Ｔｏｍ Ｃｒｕｉｓｅ\r"));
  prompt_command(s(), "", 0, ReturnMeans::kFreeText);
  EXPECT_EQ(s().input.input_line, sj("Ｔｏｍ Ｃｒｕｉｓｅ"));
  EXPECT_STREQ(s().input.normalised_answer, "TomCruise");
}

// The 7 gives a line end and then the message with its own line ends; the m gives one more. Each
// \n is written as CR LF, so the expected text starts with two line ends and finishes with three.
TEST_F(InputTest, CaptureGetsTheLineEndsAndMessagesButNotTheTypedAnswer) {
  open_capture();
  console_.add_keys("7\rm\r");
  EXPECT_EQ(prompt_command(s(), "MHQmhq", 6, ReturnMeans::kWrong), 0);
  EXPECT_EQ(prompt_command(s(), "MHQmhq", 6, ReturnMeans::kWrong), 'M');
  EXPECT_EQ(u8(capture()), "\r\n\r\n番号またはコマンドが間違っています.\r\n\r\n\r\n");
}

struct LineCase {
  const char* name;
  std::string start;   // text already in the buffer (Shift-JIS)
  std::string keys;    // Shift-JIS key bytes
  std::string want;    // the edited line
  std::string screen;  // everything shown
  size_t keys_left;
};

TEST_F(InputTest, ReadLineEditsDoubleByteAwareAndStopsAt58Bytes) {
  const std::string a57(57, 'a');
  const std::string a = sj("ア");  // two bytes
  // Erasing prints one \b per byte of the character, then two blanks and two \b whatever the
  // width: after ab the cursor goes from column 2 to 1, over the blanks to 3 and back to 1. Return
  // is echoed as \n, but a line that reaches 58 bytes ends without one. Some literals are split
  // after a hex escape because a following b or c would be read as another hex digit.
  const LineCase cases[] = {
      {"plain", "", "abc\r", "abc", "abc\n", 0},
      {"backspace over one byte", "", "ab\b\r", "a", "ab\b  \b\b\n", 0},
      {"backspace on an empty line", "", "\b\bx\r", "x", "x\n", 0},
      {"backspace over a double-byte character", "", "x" + a + "\b\r", "x",
       "x" + a + "\b\b  \b\b\n", 0},
      {"single-byte after a double-byte", "", a + "b\b\b\r", "", a + "b\b  \b\b\b\b  \b\b\n", 0},
      {"half-width katakana is one byte", "", "\xb1\b\r", "", "\xb1\b  \b\b\n", 0},
      {"backspace after a lone first byte removes it alone", "", "x\x83\by\r", "xy",
       "x\x83\b  \b\by\n", 0},
      {"58th byte ends input at once", "", a57 + "bcd", a57 + "b", a57 + "b", 2},
      {"character ending at byte 58", "", "a" + std::string(55, 'a') + a + "x",
       std::string(56, 'a') + a, std::string(56, 'a') + a, 1},
      {"character that would not fit is refused", "", a57 + a + "b", a57 + "b", a57 + "b", 0},
      {"refused lead byte then Return", "", a57 + "\x83\r", a57, a57 + "\n", 0},
      {"refused lead byte then Backspace", "", a57 + "\x83\bz\r",
       std::string(56, 'a') + "z", a57 + "\b  \b\bz\n", 0},
      {"control bytes are neither kept nor echoed", "", "a\x1b" "c\x01\x07\t\n\x1a\x1f" "b\r",
       "acb", "acb\n", 0},
      {"a control byte after a first byte waits for its second", "", "\x83\x1b\x41\r", a,
       a + "\n", 0},
      {"a control byte after a refused first byte", "", a57 + "\x83\x1b" "b", a57 + "b",
       a57 + "b", 0},
      {"text already present is shown and edited", sj("メモ"), "\bx\r", sj("メx"),
       sj("メモ") + "\b\b  \b\bx\n", 0},
      {"a full buffer returns at once", std::string(58, 'm'), "x\r", std::string(58, 'm'),
       std::string(58, 'm'), 2},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedConsole console(c.keys);
    Session session(console, *files_);
    // The zero fill terminates the starting text, which is copied without a terminator of its own.
    char buffer[kMaxLine + 1] = {};
    std::memcpy(buffer, c.start.data(), c.start.size());
    read_line(session, buffer);
    EXPECT_EQ(std::string(buffer), c.want);
    EXPECT_EQ(console.screen, c.screen);
    EXPECT_EQ(console.keys_left(), c.keys_left);
  }
}

TEST_F(InputTest, KeyPressTakesADoubleByteCharacterWhole) {
  struct Case {
    const char* name;
    std::string keys;  // Shift-JIS key bytes
    size_t keys_left;  // after the wait
  };
  // Each script ends in a 1 that belongs to the next read. Stopping after the first byte of a pair
  // would leave two keys, and taking 0xB1 for a first byte would swallow the 1 and leave none.
  const Case cases[] = {
      {"letter", "x1", 1},
      {"Return", "\r1", 1},
      {"full-width letter", sj("Ｑ") + "1", 1},
      {"kanji with a lead byte above 0x9F", sj("漢") + "1", 1},
      {"half-width katakana is one byte", "\xb1" "1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedConsole console(c.keys);
    Session session(console, *files_);
    wait_for_key(session);
    EXPECT_EQ(console.keys_left(), c.keys_left);
    EXPECT_EQ(console.screen, "");  // no echo
  }
}

TEST_F(InputTest, EndOfInputEndsLikeAConfirmedQuit) {
  open_capture();
  put_text(s(), "kept\n");
  // No Return follows, so read_line takes both letters and then meets the end of the script.
  console_.add_keys("ab");
  char buffer[kMaxLine + 1] = {};
  try {
    read_line(s(), buffer);
    FAIL() << "read_line returned at the end of input";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
  }
  // By the time the exception arrives, the terminal is restored and the capture file is written
  // out and closed. The cleared handle also keeps the fixture's destructor from closing it a
  // second time.
  EXPECT_EQ(console_.restores, 1);
  EXPECT_EQ(s().capture.handle, kNoHandle);
  EXPECT_EQ(dir_.read("capture.txt"), "kept\r\n");
}

// Reports a signal in place of every key; pending_signal then tells which one it was.
class InterruptedConsole : public ScriptedConsole {
 public:
  int read_key() override { return kSignalled; }
  int pending_signal() override { return 15; }
};

TEST(ReadKey, SignalEndsWith128PlusSignal) {
  InterruptedConsole console;
  auto files = make_posix_files();
  Session s(console, *files);
  try {
    (void)read_key(s);
    FAIL() << "read_key returned after a signal";
  } catch (const ProgramExit& e) {
    // 128 + 15 = 143, the usual shell convention for a program ended by a signal.
    EXPECT_EQ(e.status, 143);
  }
  EXPECT_EQ(console.restores, 1);
}

}  // namespace
}  // namespace veldor::testing
