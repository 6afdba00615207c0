// The search form's pieces that the whole-program tests reach only in part: the code
// list reader, the entry of one criterion, and the form drawn for the index menu.
#include "search/form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "session/session.h"
#include "support/scripted_console.h"
#include "support/sjis.h"

namespace veldor::testing {
namespace {

struct FormFixture {
  explicit FormFixture(uint8_t database, std::string keys = {}) : console(std::move(keys)) {
    session.database_id = database;
  }
  std::unique_ptr<Files> files = make_posix_files();
  ScriptedConsole console;
  Session session{console, *files};
};

TEST(ReadCodeList, ReadsTheAnswerAsTyped) {
  struct Case {
    const char* answer;
    int size;
    std::vector<int> want;  // the five entries
  } const cases[] = {
      {"1,3", 30, {1, 3, 0, 0, 0}},
      {"1, 5", 30, {1, 5, 0, 0, 0}},        // blanks before a number are skipped
      {"1\t2", 30, {1, 2, 0, 0, 0}},        // any one byte separates
      {"3,x,5", 30, {3, 0, 0, 5, 0}},       // no digits: a 0, which ends the list in use
      {"1,,2", 30, {1, 0, 2, 0, 0}},
      {"1,2,3,4,5,6", 30, {1, 2, 3, 4, 5}},  // five at most
      {"31,40,2", 30, {2, 0, 0, 0, 0}},     // above the size: dropped, not counted
      {"9,10", 9, {9, 0, 0, 0, 0}},
      {"-2,+3", 30, {3, 0, 0, 0, 0}},       // a negative number is dropped; a plus sign reads
      {"65539", 30, {3, 0, 0, 0, 0}},       // 16 bits: 65539 wraps to 3
      {"32771,1", 30, {1, 0, 0, 0, 0}},     // wraps negative: dropped
      {"", 30, {0, 0, 0, 0, 0}},
      {"12ab7", 30, {12, 0, 7, 0, 0}},      // 'a' is the separator, 'b' reads as 0
  };
  FormFixture f(kMovies);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    memset(f.session.form.chosen_codes, 0xEE, sizeof f.session.form.chosen_codes);
    snprintf(f.session.input.input_line, sizeof f.session.input.input_line, "%s", c.answer);
    read_code_list(f.session, c.size);
    const std::vector<int> got(f.session.form.chosen_codes, f.session.form.chosen_codes + 5);
    EXPECT_EQ(got, c.want);
  }
}

TEST(EnterCriterion, StoresTheAnswerWholeOrEmptiesTheSlot) {
  const std::string long_answer(58, 'A');
  FormFixture f(kMovies, long_answer);  // the 58th byte ends the input without Return
  snprintf(f.session.form.slots[4], kSlotSize, "OLD");
  enter_criterion(f.session, sj("出演者名").c_str(), 4);
  EXPECT_EQ(std::string(f.session.form.slots[4]), long_answer);
  EXPECT_EQ(f.console.screen, sj("\n\n検索する出演者名を入力して下さい.\n\n出演者名 =") + long_answer);

  f.console.add_keys("\r");
  enter_criterion(f.session, sj("出演者名").c_str(), 4);
  EXPECT_EQ(f.session.form.slots[4][0], '\0');
}

TEST(ShowSearchForm, IndexMenuHeadingWithoutTheMemoLine) {
  FormFixture f(kCooking);
  snprintf(f.session.form.slots[0], kSlotSize, "%s", sj("済").c_str());
  snprintf(f.session.form.slots[3], kSlotSize, "MEMO TEXT");
  f.session.screen_state = SCREEN_INDEX_MENU;
  show_search_form(f.session);
  EXPECT_EQ(u8(f.console.screen),
            "\n---------- 料理データベース　インデックス設定メニュー ----------\n\n"
            "　インデックスを設定する項目を選んで下さい. インデックスを設定\n"
            "　すると検索速度が早くなりますが、ディスクを余分に消費します. \n"
            "  Ｇコマンドで設定を開始します.\n\n"
            " 1. 名称：済\n 2. 分類：\n 3. ＩＤ：\n");

  // The search form shows the MEMO line, with the slot its entry fills.
  f.console.screen.clear();
  f.session.screen_state = SCREEN_SEARCH_FORM;
  show_search_form(f.session);
  EXPECT_EQ(u8(f.console.screen),
            "\n---------------- 料理データベース　検索メニュー ----------------\n\n"
            " 1. 名称：済\n 2. 分類：\n 3. ＩＤ：\n 4. MEMO：MEMO TEXT\n");
}

TEST(SearchForm, MemoLineFillsTheMemoSlot) {
  // The MEMO line of each form fills the slot that the searches compare with the memo,
  // and it is the form's last line, the largest number the prompt accepts.
  const struct {
    uint8_t database;
    int lines;
    int slot;
  } cases[] = {{kMovies, 14, 13}, {kMusic, 6, 5}, {kBooks, 10, 9},
               {kPlaces, 9, 9},   {kCooking, 4, 3}, {kTrivia, 4, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.database));
    EXPECT_EQ(form_line_count(c.database), c.lines);
    EXPECT_EQ(memo_slot(c.database), c.slot);
    FormFixture f(c.database, std::to_string(c.lines) + "\rMEMOTEXT\r" +
                                  std::to_string(c.lines + 1) + "\rF\r");
    f.session.screen_state = SCREEN_SEARCH_FORM;
    search_form(f.session);
    EXPECT_EQ(std::string(f.session.form.slots[c.slot]), "MEMOTEXT");
    EXPECT_EQ(f.session.screen_state, SCREEN_DB_MENU);
    // One number past the last line is a wrong answer.
    EXPECT_NE(f.console.screen.find(sj("\n番号またはコマンドが間違っています.\n\n")),
              std::string::npos);
  }
}

}  // namespace
}  // namespace veldor::testing
