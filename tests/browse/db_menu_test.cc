/*
 * Runs the database menu handler on scripted keys and checks the screen state it leaves, the text
 * it prints and the session fields it fills. Each test calls use() before run(), since the handler
 * works on the session's current database and its record count. Expected texts are written in
 * UTF-8 and converted to Shift-JIS before they are compared with the console's bytes.
 */
#include "browse/db_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "browse/browse_fixture.h"

namespace veldor {
namespace {

using testing::sj;
using testing::u8;

const char kWrong[] = "\n番号またはコマンドが間違っています.\n\n";

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class DatabaseMenuTest : public testing::BrowseFixture {};

TEST_F(DatabaseMenuTest, DrawsTheBoxAndFollowsTheAnswer) {
  struct Case {
    const char* keys;
    uint8_t want_screen;
    size_t wrong_messages;
  };
  const Case cases[] = {
      {"1\r", SCREEN_SEARCH_FORM, 0},      {"2\r", SCREEN_READ_NEWEST, 0},
      {"3\r", SCREEN_READ_OLDEST, 0},      {"4\r", SCREEN_COMMENT_SEARCH, 0},
      {"５\r", SCREEN_INDEX_MENU, 0},      {"6\r5\r", SCREEN_INDEX_MENU, 1},
      {"\r0\r1\r", SCREEN_SEARCH_FORM, 2},  // Return alone and 0 are wrong answers
      {"f\r", SCREEN_MAIN_MENU, 0},        {"Ｍ\r", SCREEN_MAIN_MENU, 0},
      {"H\r2\r", SCREEN_READ_NEWEST, 0},
  };
  // One session serves all cases, so what a case leaves behind reaches the next: the screen and
  // state are reset below, but ended is not, and once true it fails every later case too.
  use(kCooking);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    console.screen.clear();
    s.screen_state = SCREEN_DB_MENU;
    run(database_menu, c.keys);
    EXPECT_FALSE(ended);
    EXPECT_EQ(s.screen_state, c.want_screen);
    EXPECT_EQ(count_of(console.screen, sj(kWrong)), c.wrong_messages);
    // The menu is drawn once; wrong answers and help ask again without redrawing.
    EXPECT_EQ(count_of(console.screen, sj("+---- 料理データベース メニュー ----+\n")), 1u);
    // One prompt for the menu, one more after each wrong answer and one after help: "\r0\r1\r"
    // gives 1 + 2 + 0 = 3, "H\r2\r" gives 1 + 0 + 1 = 2. Help is counted only for keys that begin
    // with a capital H.
    EXPECT_EQ(count_of(console.screen, sj("番号またはコマンド(M,F,H,Q)=")),
              1 + c.wrong_messages + (c.keys[0] == 'H'));
  }
  const std::string box =
      sj("+---- 料理データベース メニュー ----+\n"
         "|    1. 通常検索                    |\n"
         "|    2. 新しいものからすべて読む    |\n"
         "|    3. 古いものからすべて読む      |\n"
         "|    4. すべてのコメントを検索      |\n"
         "|    5. インデックスの設定　　      |\n"
         "+-----------------------------------+\n\n"
         "番号またはコマンド(M,F,H,Q)=");
  // The screen still holds the last case's output, as it is cleared only at the start of a case.
  EXPECT_NE(console.screen.find(box), std::string::npos) << u8(console.screen);
  EXPECT_EQ(s.index_checked[kCooking], 1);
}

TEST_F(DatabaseMenuTest, NoDataGoesBackWithoutAKey) {
  use(kCooking, 0);
  run(database_menu, "1\r");
  EXPECT_EQ(console.screen, sj("\nデータがありません.\n\n"));
  EXPECT_EQ(s.screen_state, SCREEN_MAIN_MENU);
  // The scripted "1" is still waiting: the handler returned before it asked for anything.
  EXPECT_EQ(console.reads, 0);
}

TEST_F(DatabaseMenuTest, EveryVisitLoadsTheDatabasesMemoDirectory) {
  std::string directory(1000, '\xff');
  // The directory is read as 16-bit entries, so entry 3 is bytes 6 and 7; the 0xFF bytes around it
  // make the other entries -1.
  directory[6] = directory[7] = 0;  // data file 3: block 0
  dir.write("COOKMEMO.VLD", directory + std::string(6000, '\0'));
  use(kCooking);
  run(database_menu, "1\r");
  EXPECT_EQ(s.memo.directory[3], 0);
  EXPECT_EQ(s.memo.directory[0], -1);

  use(kTrivia);  // no memo file: nothing of the cooking directory is left
  run(database_menu, "1\r");
  for (int16_t entry : s.memo.directory) ASSERT_EQ(entry, -1);
}

}  // namespace
}  // namespace veldor
