/*
 * Runs confirm_quit with scripted answers. Yes or a bare Return leaves by ProgramExit with status
 * 0, after the capture is written and closed and the terminal restored; other answers return to
 * the caller with the session still usable.
 */
#include "session/quit.h"

#include <gtest/gtest.h>

#include <string>

#include "session/session.h"
#include "shell_fixture.h"

namespace veldor::testing {
namespace {

using QuitTest = ShellTest;

const char kQuestion[] = "\n\nＶＥＬＤＯＲを終了します.\n\nよろしいですか (Y,N)=";

TEST_F(QuitTest, YesOrReturnEndsWithStatusZeroAndClosesTheCapture) {
  for (const char* keys : {"y\r", "Y\r", "ｙ\r", "\r"}) {
    SCOPED_TRACE(keys);
    TempDir dir;
    ScriptedConsole console(sj(keys));
    Session session(console, *files_);
    session.capture.handle = files_->create_exclusive(dir.path() + "c.txt");
    ASSERT_NE(session.capture.handle, kNoHandle);
    try {
      confirm_quit(session);
      FAIL() << "confirm_quit returned";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 0);
    }
    EXPECT_EQ(console.restores, 1);
    EXPECT_EQ(session.capture.handle, kNoHandle);
    // The question is captured, but of the answer only its line end.
    EXPECT_EQ(u8(dir.read("c.txt")),
              "\r\n\r\nＶＥＬＤＯＲを終了します.\r\n\r\nよろしいですか (Y,N)=\r\n");
  }
}

// A wrong answer counts as no: the message appears once, the question is not repeated, and the
// same two line ends follow as after "n".
TEST_F(QuitTest, NoOrAWrongAnswerReturnsAfterTwoLineEnds) {
  struct Case {
    const char* keys;
    const char* after;  // what follows the typed answer's line end
  };
  const Case cases[] = {
      {"n\r", "\n\n"},
      {"Ｎ\r", "\n\n"},
      {"x\r", "\n番号またはコマンドが間違っています.\n\n\n\n"},
      {"1\r", "\n番号またはコマンドが間違っています.\n\n\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    console_.screen.clear();
    console_.add_keys(sj(c.keys));
    confirm_quit(s());
    const std::string typed = u8(sj(c.keys)).substr(0, u8(sj(c.keys)).size() - 1);
    EXPECT_EQ(u8(console_.screen), std::string(kQuestion) + typed + "\n" + c.after);
    // The session goes on, so the terminal must not be restored yet.
    EXPECT_EQ(console_.restores, 0);
  }
}

}  // namespace
}  // namespace veldor::testing
