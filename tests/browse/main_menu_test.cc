/*
 * Runs the main menu handler on scripted keys and checks the drawn screen, the database and next
 * screen an answer selects, and the exit by the quit command. Texts are compared in UTF-8, after
 * conversion from the console's Shift-JIS; only column widths are measured on the raw bytes.
 */
#include "browse/main_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/session.h"
#include "session/shell_fixture.h"

namespace veldor::testing {
namespace {

using MainMenuTest = ShellTest;

// The whole menu in UTF-8, from the two leading newlines to the prompt. Only the first line of
// counts is a parameter: the other two are fixed, so a caller needs 12300 records in kTrivia and
// none in the databases of the second line or in kCooking.
std::string menu_text(const std::string& counts_line_1) {
  std::string banner =
      "        ■    ■ ■■■■ ■       ■■■    ■■■  ■■■     \n"
      "        ■    ■ ■       ■       ■    ■ ■    ■ ■    ■   \n"
      "         ■  ■  ■■■   ■       ■    ■ ■    ■ ■■■     \n"
      "          ■■   ■       ■       ■    ■ ■    ■ ■  ■     \n"
      "           ■    ■■■■ ■■■■ ■■■    ■■■  ■    ■   \n";
  return "\n\n"
         "================================================================\n" +
         banner +
         "----------------------------------------------------------------\n"
         "                 DATABASE SYSTEM Ver1.20 93/02                  \n"
         "                PROGRAMMED BY THE VELDOR PROJECT                \n"
         "================================================================\n\n"
         "       データベース名を選んで下さい.   (括弧内は登録件数)\n\n" +
         counts_line_1 +
         "        ３. 書籍 (    0)                ４. 探訪 (    0) \n\n"
         "        ５. 料理 (    0)                ６. 雑学 (12300) \n\n"
         "番号またはコマンド(M,H,Q)=";
}

TEST_F(MainMenuTest, MenuShowsBannerAndCountsInItsColumns) {
  // Every banner row and rule is 64 columns: one a byte.
  s().record_count[kMovies] = 200;
  s().record_count[kTrivia] = 12300;
  console_.add_keys("m\r");
  main_menu(s());
  // Counts are right-aligned in five columns, so 200 gets two blanks before it and 0 gets four.
  const std::string want = menu_text("        １. 映画 (  200)                ２. 音楽 (    0) \n\n");
  // The clear-screen sequence comes between the two newlines and the top rule, hence substr(2) to
  // drop the newlines and put them back in front of it. The final "m" and newline are the echoed
  // answer.
  EXPECT_EQ(u8(console_.screen), "\n\n\x1b[2J" + want.substr(2) + "m\n");
  // Widths are taken from the Shift-JIS bytes, where a full-width character is two bytes and two
  // columns; in UTF-8 it would be three bytes.
  const std::string screen = console_.screen;
  // The 4 skips the escape sequence itself, so row 0 is the top rule. The nine rows are that rule,
  // five banner rows, the dashed rule and two title lines.
  size_t start = screen.find("\x1b[2J") + 4;
  for (int row = 0; row < 9; ++row) {
    size_t end = screen.find('\n', start);
    EXPECT_EQ(end - start, 64u) << "row " << row;
    start = end + 1;
  }
  EXPECT_EQ(s().screen_state, SCREEN_MAIN_MENU);
}

TEST_F(MainMenuTest, MenuAnswers) {
  struct Case {
    const char* keys;
    uint8_t database;
    uint8_t screen;
    std::string tail;  // screen output after the menu's first prompt (UTF-8)
  };
  const std::string prompt = "番号またはコマンド(M,H,Q)=";
  const std::string wrong = "\n番号またはコマンドが間違っています.\n\n";
  const std::string help =
      "\n  ------------------- VELDOR COMMAND HELP -------------------\n"
      "        M ..... メインメニューを表示します.\n"
      "        H ..... ヘルプ(この画面)を表示します.\n"
      "        Q ..... ＶＥＬＤＯＲを終了します.\n"
      "  -----------------------------------------------------------\n\n";
  const std::string quit = "\n\nＶＥＬＤＯＲを終了します.\n\nよろしいですか (Y,N)=";
  const std::vector<Case> cases = {
      {"3\r", kBooks, SCREEN_DB_MENU, "3\n"},
      {"３\r", kBooks, SCREEN_DB_MENU, "３\n"},
      {"7\r6\r", kTrivia, SCREEN_DB_MENU, ("7\n" + wrong + prompt + "6\n")},
      {"0\r\r1\r", kMovies, SCREEN_DB_MENU,
       ("0\n" + wrong + prompt + "\n" + wrong + prompt + "1\n")},
      {"h\r2\r", kMusic, SCREEN_DB_MENU, ("h\n" + help + prompt + "2\n")},
      {"Ｍ\r", kNoDatabase, SCREEN_MAIN_MENU, "Ｍ\n"},
      {"q\rn\r", kNoDatabase, SCREEN_MAIN_MENU, ("q\n" + quit + "n\n\n\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // A new console and session for each case, so that neither a chosen database nor an unread key
    // reaches the next one.
    ScriptedConsole console(sj(c.keys));
    Session session(console, *files_);
    main_menu(session);
    EXPECT_EQ(session.database_id, c.database);
    EXPECT_EQ(session.screen_state, c.screen);
    const std::string screen = u8(console.screen);
    const size_t first_prompt = screen.find(prompt);
    ASSERT_NE(first_prompt, std::string::npos);
    // The comparison runs to the end of the output, so it also shows that the menu is not drawn
    // again after a wrong answer, help or a declined quit.
    EXPECT_EQ(screen.substr(first_prompt + prompt.size()), c.tail);
    EXPECT_EQ(console.keys_left(), 0u);
  }
}

TEST_F(MainMenuTest, QuitAtTheMenuEndsTheProgram) {
  // The first Return ends the command, the second answers the Y/N question: Return alone confirms.
  console_.add_keys("Q\r\r");
  try {
    main_menu(s());
    FAIL() << "main_menu returned";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
  }
}

}  // namespace
}  // namespace veldor::testing
