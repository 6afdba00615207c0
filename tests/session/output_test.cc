/*
 * Checks where text goes: put_text writes to the screen and the capture file, while put_screen and
 * the help page reach the screen alone. Capture text gathers in memory with LF turned into CR LF,
 * and flush_capture writes it out, so the tests flush before they read the file. Text from data
 * files passes through a filter for control bytes that the program's own escape sequences do not
 * meet. The later tests cover failing writes, the byte-counting format function and a signal that
 * arrives in the middle of output.
 */
#include "session/output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "session/session.h"
#include "shell_fixture.h"
#include "support/faulty_files.h"

namespace veldor::testing {
namespace {

using OutputTest = ShellTest;

// The percent signs must come out as they are, since put_text takes finished text and not a format
// string. The progress line ends in a bare CR and may not appear in the capture.
TEST_F(OutputTest, PutTextReachesScreenAndCaptureWithCrLf) {
  open_capture();
  const std::string text = sj("題名：100% %s %d\n\nend\n");
  put_text(s(), text);
  put_screen(s(), sj("途中経過\r"));
  EXPECT_EQ(console_.screen, text + sj("途中経過\r"));
  EXPECT_EQ(capture(), sj("題名：100% %s %d\r\n\r\nend\r\n"));
}

// File text reaches screen and capture with its control bytes as "?"; every byte of a
// Shift-JIS character stays, the trail bytes 0x40..0x7E included, and so do HT, CR and LF.
TEST_F(OutputTest, FileTextShowsControlBytesAsQuestionMarks) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  // The replacement is byte for byte, so the shown text is as long as the input. The rows with
  // explicit lengths need them to be independent of terminators: built from the plain literal
  // "a\0b", the string would stop at the NUL and hold just "a".
  const Case cases[] = {
      {"plain Shift-JIS", sj("ア") + "\x81\x7C" + sj("ｱ■○") + "\tx\r\n",
       sj("ア") + "\x81\x7C" + sj("ｱ■○") + "\tx\r\n"},
      {"escape sequences", "\x1b[?1049h\x1b(0\x1b]0;t\x07", "?[?1049h?(0?]0;t?"},
      {"every other control byte and DEL", std::string("\x01\x08\x0b\x0c\x0e\x1a\x1f\x7f", 8),
       "????????"},
      {"a NUL inside", std::string("a\0b", 3), "a?b"},
  };
  open_capture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console_.screen.clear();
    // The capture file grows from row to row, so only what lies behind its earlier length belongs
    // to this row.
    const std::string before = capture();
    put_file_text(s(), c.text);
    EXPECT_EQ(console_.screen, c.shown);
    EXPECT_EQ(printable_file_text(c.text), c.shown);
    std::string captured;  // every LF stored as CR LF
    // A CR is added before an LF even where the text already has one: "x\r\n" is stored as
    // "x\r\r\n".
    for (char ch : c.shown) {
      if (ch == '\n') captured += '\r';
      captured += ch;
    }
    EXPECT_EQ(capture().substr(before.size()), captured);
  }
  // The program's own sequences go through put_text and put_screen untouched.
  console_.screen.clear();
  clear_screen(s());
  EXPECT_EQ(console_.screen, "\n\n\x1b[2J");
}

// With no capture file open, text must not pile up in pending, and a flush must be harmless.
TEST_F(OutputTest, WithoutCaptureOnlyTheScreenIsWritten) {
  put_text(s(), "abc\n");
  EXPECT_EQ(console_.screen, "abc\n");
  flush_capture(s());
  EXPECT_TRUE(s().capture.pending.empty());
}

// The two line ends are ordinary text and reach both places; the erase sequence would be noise in
// a file, so it goes to the screen only.
TEST_F(OutputTest, ClearScreenCapturesTwoLineEndsAndErasesTheScreenOnly) {
  open_capture();
  clear_screen(s());
  EXPECT_EQ(console_.screen, "\n\n\x1b[2J");
  EXPECT_EQ(capture(), "\r\n\r\n");
}

// Lines follow the order of the letters passed in, so "QM" puts Q first. A letter without a line
// is skipped silently, and the frame appears even when nothing stands inside it.
TEST_F(OutputTest, HelpListsTheGivenLettersInOrderOnTheScreenOnly) {
  const std::string header = "\n  ------------------- VELDOR COMMAND HELP -------------------\n";
  const std::string footer = "  -----------------------------------------------------------\n\n";
  struct Case {
    const char* letters;
    const char* lines;  // UTF-8
  };
  const Case cases[] = {
      {"MSFNBHQ",
       "        M ..... メインメニューを表示します.\n"
       "        S ..... サブメニューへもどります.\n"
       "        F ..... ひとつ前のメニューへもどります.\n"
       "        N ..... 次の画面を表示します. リターンで代用できます.\n"
       "        H ..... ヘルプ(この画面)を表示します.\n"
       "        Q ..... ＶＥＬＤＯＲを終了します.\n"},
      {"GURCW",
       "        G ..... 検索を開始します.\n"
       "        U ..... 前回の検索結果を表示します.\n"
       "        R ..... もう一度最初から表示します.\n"
       "        C ..... 読み出しを中止します.\n"
       "        W ..... ユーザーメモを書き込みます.\n"},
      {"QM", "        Q ..... ＶＥＬＤＯＲを終了します.\n"
             "        M ..... メインメニューを表示します.\n"},
      {"", ""},
      {"mhq", ""},  // lower-case letters have no lines
  };
  open_capture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    console_.screen.clear();
    show_help(s(), c.letters);
    EXPECT_EQ(u8(console_.screen), header + c.lines + footer);
  }
  EXPECT_EQ(capture(), "");
}

// The pending text is 14 bytes with its CR LF pairs, and the faulty write takes half of them, the
// 7 bytes "abcdef\r". If the next write works, the other 7 must follow without a gap or a repeat.
// If it fails too, they are dropped, so pending is empty in both cases, and the screen has the
// full text regardless.
TEST(CaptureWrites, ShortWritesAreCompletedAndAFullDiskDropsThePendingBytes) {
  struct Case {
    const char* name;
    bool stays_full;
    const char* want;  // the file afterwards
  };
  const Case cases[] = {
      {"one short write", false, "abcdef\r\nghij\r\n"},
      {"disk stays full", true, "abcdef\r"},  // half of the first write
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ScriptedConsole console;
    auto real = make_posix_files();
    FaultyFiles files(*real);
    Session s(console, files);
    s.capture.handle = files.create_exclusive(dir.path() + "capture.txt");
    ASSERT_NE(s.capture.handle, kNoHandle);
    // Still in memory at this point, so the first write to fail below is the one made by the
    // flush.
    put_text(s, "abcdef\nghij\n");
    files.fail_write(1, c.stays_full);
    flush_capture(s);
    EXPECT_TRUE(s.capture.pending.empty());
    EXPECT_EQ(dir.read("capture.txt"), c.want);
    EXPECT_EQ(console.screen, "abcdef\nghij\n");
    files.close(s.capture.handle);
  }
}

// The precision cuts at 4 bytes, which is two double-byte characters, and the width of 6 then adds
// two blanks. The long text shows that the result is not cut to a small fixed buffer.
TEST(Format, WidthsAndPrecisionsCountBytes) {
  EXPECT_EQ(format("(%5.1d)", 0), "(    0)");
  EXPECT_EQ(format("(%5.1d)", 12000), "(12000)");
  EXPECT_EQ(format("[%-6.4s]", sj("映画あ").c_str()), sj("[映画  ]"));
  const std::string long_text(1000, 'x');
  EXPECT_EQ(format("%s|%s", long_text.c_str(), "y"), long_text + "|y");
}

// The plain directives (%d, %s, %%), which format writes without the C library, give what
// the C library gives, next to text of both widths and at the ends of the text.
TEST(Format, PlainDirectivesAsTheCLibraryWritesThem) {
  // The 00 after the first directive is literal text, so 7 is shown as 700. Double-byte characters
  // stand right beside the directives, where a wrong step would split one.
  const std::string progress = sj("全件検索中  (%d00件)  該当数  (%d件)\r");
  // The values include changes in digit count and both ends of int. The smallest is written as a
  // subtraction because 2147483648 itself does not fit an int.
  const int numbers[] = {0, 7, -1, 10, 99, 100, 65535, -2147483647 - 1, 2147483647};
  for (const int a : numbers) {
    for (const int b : numbers) {
      char want[128];
      std::snprintf(want, sizeof want, progress.c_str(), a, b);
      EXPECT_EQ(format(progress.c_str(), a, b), want) << a << " " << b;
      std::snprintf(want, sizeof want, "%d%%%d", a, b);
      EXPECT_EQ(format("%d%%%d", a, b), want);
    }
  }
  EXPECT_EQ(format("%s", ""), "");
  EXPECT_EQ(format("%%"), "%");
  EXPECT_EQ(format("%s:%s%%", sj("映画").c_str(), "a b"), sj("映画:a b%"));
  EXPECT_EQ(format(sj("「%s」%d").c_str(), sj("本").c_str(), 3), sj("「本」3"));
}

// A console on which a terminating signal arrives during the n-th screen write.
class SignalledConsole : public ScriptedConsole {
 public:
  explicit SignalledConsole(int at_write) : at_write_(at_write) {}
  void write(std::string_view sjis) override {
    ScriptedConsole::write(sjis);
    // Set after the text is recorded, so the interrupted write still shows on the screen. The
    // signal then stays pending.
    if (++writes_ == at_write_) signal_ = 2;
  }
  int pending_signal() override { return signal_; }

 private:
  int at_write_;
  int writes_ = 0;
  int signal_ = 0;
};

// The calls write "one", "progress" and "two", so the signal arrives with "two". That text must
// still reach the capture, "never" must not, and "progress" is missing because it was for the
// screen only. The status is 128 + 2 = 130.
TEST(SignalDuringOutput, EndsWith128PlusSignalKeepingEverythingPutText) {
  TempDir dir;
  SignalledConsole console(3);
  auto files = make_posix_files();
  Session s(console, *files);
  s.capture.handle = files->create_exclusive(dir.path() + "capture.txt");
  ASSERT_NE(s.capture.handle, kNoHandle);
  put_text(s, "one\n");
  put_screen(s, "progress\r");
  try {
    put_text(s, "two\n");
    put_text(s, "never\n");
    FAIL() << "the program went on after the signal";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 130);
  }
  EXPECT_EQ(console.restores, 1);
  EXPECT_EQ(s.capture.handle, kNoHandle);  // closed
  EXPECT_EQ(dir.read("capture.txt"), "one\r\ntwo\r\n");
}

}  // namespace
}  // namespace veldor::testing
