/*
 * Runs the result list against real data files and compares the Shift-JIS bytes it puts on the
 * screen. ResultListTest drives show_result_list with scripted keys over one file of 100 records
 * and checks paging, leaving and refused answers. TitleColumnTest calls draw_list_page directly,
 * which ends its output with the last list line and no prompt, and checks the columns byte by
 * byte. Expected texts are written in UTF-8 and go through sj() before they are compared.
 */
#include "browse/result_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "browse/browse_fixture.h"
#include "store/data_file.h"

namespace veldor {
namespace {

using testing::sj;
using testing::sj_record;
using testing::u8;

const char kPrompt[] = "\n番号またはコマンド(M,S,F,N,B,H,Q)=";
const char kNoNext[] = "\n次のデータは、ありません\n";
const char kNoPrevious[] = "\n前のデータは、ありません\n";
const char kCookingHeader[] = "番号 ------ 料理名 --------------------------------------- Serial\n";

// The search goes on one byte after each match, so overlapping matches count separately.
size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The positions listed on each page drawn, read from the lines under each header.
std::vector<std::vector<int>> pages(const std::string& screen, const std::string& header) {
  // One inner vector per header found, so a page that is drawn twice appears twice. The header
  // must be in the encoding of the screen.
  std::vector<std::vector<int>> out;
  for (size_t at = screen.find(header); at != std::string::npos; at = screen.find(header, at + 1)) {
    out.emplace_back();
    size_t line = at + header.size();
    // A list line starts with its position right-aligned in four columns and a full stop, as in "
    // 21. ". The first line without a full stop at offset 4 ends the page.
    while (line + 6 < screen.size() && screen[line + 4] == '.') {
      out.back().push_back(std::atoi(screen.substr(line, 4).c_str()));
      line = screen.find('\n', line) + 1;
    }
  }
  return out;
}

std::vector<int> range(int first, int last) {
  std::vector<int> out;
  for (int p = first; p <= last; ++p) out.push_back(p);
  return out;
}

// Slots 0 to 99 of file 0 hold the titles T00 to T99, enough for the longest list used here, 45
// hits. The titles differ from the positions: hit 1 is T00.
class ResultListTest : public testing::BrowseFixture {
 protected:
  void SetUp() override {
    use(kCooking);
    std::vector<std::string> records;
    for (int i = 0; i < 100; ++i) {
      char title[8];
      std::snprintf(title, sizeof title, "T%02d", i);
      records.push_back(sj_record({title, "", ""}));
    }
    write_data_file(0, records);
  }
};

// A page starts at the current position and holds up to 20 hits. N needs a hit at position + 20:
// from 21 of 45 it goes to 41, and from there 61 is beyond the list. B goes back 20 but not below
// 1, so 41 leads to 21, while 15 and 20 both lead to 1. Only at position 1 does B give the
// message.
TEST_F(ResultListTest, PagesForwardAndBack) {
  struct Case {
    const char* name;
    int hits;
    int position;
    const char* keys;
    std::vector<std::vector<int>> want_pages;
    const char* message;  // shown once after the last page, then the prompt again
  };
  const Case cases[] = {
      {"45 hits, Return and N",
       45,
       1,
       "\rN\rN\r",
       {range(1, 20), range(21, 40), range(41, 45)},
       kNoNext},
      {"exactly 20", 20, 1, "N\r", {range(1, 20)}, kNoNext},
      {"21 shows hit 21 alone", 21, 1, "n\r", {range(1, 20), {21}}, nullptr},
      {"B on the first page", 45, 1, "B\r", {range(1, 20)}, kNoPrevious},
      {"B from 15", 45, 15, "B\r", {range(15, 34), range(1, 20)}, nullptr},
      {"B from 20", 45, 20, "B\r", {range(20, 39), range(1, 20)}, nullptr},
      {"B from 41", 45, 41, "B\r", {range(41, 45), range(21, 40)}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console.screen.clear();
    fill_hits(c.hits);
    s.hits.position = static_cast<uint16_t>(c.position);
    run(show_result_list, c.keys);
    // The keys ran out while the list was still asking, so no command left the screen.
    EXPECT_TRUE(ended);
    EXPECT_EQ(pages(console.screen, sj(kCookingHeader)), c.want_pages) << u8(console.screen);
    if (c.message) {
      // The message does not redraw the page: the prompt follows at once.
      EXPECT_EQ(count_of(console.screen, sj(c.message)), 1u);
      EXPECT_TRUE(console.screen.ends_with(sj(std::string(c.message) + kPrompt)))
          << u8(console.screen);
    } else {
      EXPECT_EQ(count_of(console.screen, sj(kNoNext)) + count_of(console.screen, sj(kNoPrevious)),
                0u);
    }
  }
}

// F goes to return_screen, while S and M have fixed targets; small and full-width letters work
// too. A list whose owner is not the current database is not drawn: one key press, without Return,
// leads back to return_screen.
TEST_F(ResultListTest, LeavingCommandsAndForeignList) {
  struct Case {
    const char* keys;
    uint8_t owner;
    uint8_t want_screen;
  };
  const Case cases[] = {
      {"F\r", kCooking, SCREEN_SEARCH_FORM},  // back where the list came from
      {"s\r", kCooking, SCREEN_DB_MENU},      {"ｍ\r", kCooking, SCREEN_MAIN_MENU},
      {"x", kMusic, SCREEN_SEARCH_FORM},  // a list of another database
      {"x", kNoDatabase, SCREEN_SEARCH_FORM},
      {"ア", kMusic, SCREEN_SEARCH_FORM},  // a double-byte key is one key press
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    console.screen.clear();
    fill_hits(5);
    s.hits.owner = c.owner;
    s.return_screen = SCREEN_SEARCH_FORM;
    // Set before each run, so that want_screen can only come from the command.
    s.screen_state = SCREEN_RESULT_LIST;
    run(show_result_list, c.keys);
    EXPECT_FALSE(ended);
    EXPECT_EQ(s.screen_state, c.want_screen);
    EXPECT_EQ(s.data.open_number, 0);  // the list leaves no data file open
    // For the double-byte key this shows that its second byte was taken too and is not left as an
    // answer for the next screen.
    EXPECT_EQ(console.keys_left(), 0u);
    if (c.owner != kCooking) {
      EXPECT_EQ(console.screen, sj("\n該当するデータはありません. 何かキーを押して下さい.\n"));
    }
  }
}

// With 5 hits, 6 and 0 are the nearest numbers outside the list on either side. Each gets the
// message and a new prompt. A row of equal signs would be the rule that the reader prints above a
// record.
TEST_F(ResultListTest, NumbersBeyondTheListOpenNothing) {
  fill_hits(5);
  run(show_result_list, "6\r0\r");
  EXPECT_TRUE(ended);
  EXPECT_EQ(count_of(console.screen, sj("\n番号またはコマンドが間違っています.\n\n")), 2u);
  EXPECT_EQ(count_of(console.screen, sj("================")), 0u);  // no record shown
}

// Has no records of its own, because each case writes data file 0 for its own database.
class TitleColumnTest : public testing::BrowseFixture {};

// Every line has 66 bytes: 6 for the position, 52 for the columns, 7 for the serial with its
// space, and the line end. Movies use 45 + 7 for title and year, music and books 44 + 8, places 42
// + 1 + 2 + 1 + 6. A second part that does not fit is dropped whole: movie titles of 30 and 20
// bytes with two spaces between them make 52, more than 45, so only the first is shown.
TEST_F(TitleColumnTest, ColumnsPerDatabase) {
  const std::string a30(30, 'a'), a50(50, 'a'), b20(20, 'b');
  const std::string kana = "\x82\xa0";  // あ
  std::string kana27;
  for (int i = 0; i < 27; ++i) kana27 += "あ";
  struct Case {
    const char* name;
    uint8_t db;
    std::string record;
    std::string want;  // UTF-8, the list line of position 1 (file 0, slot 0)
  };
  const Case cases[] = {
      {"movie title and original", kMovies,
       sj_record({"Short", "Orig", "", "", "", "", "1990", "US", "", "", "", "", "", "", "", ""}),
       "   1. Short  Orig" + std::string(34, ' ') + " (1990) [0000]\n"},
      {"movie over 45 bytes: title alone", kMovies,
       sj_record({a30, b20, "", "", "", "", "1985", "", "", "", "", "", "", "", "", ""}),
       "   1. " + a30 + std::string(15, ' ') + " (1985) [0000]\n"},
      {"movie title alone cut at 45", kMovies,
       sj_record({a50, "", "", "", "", "", "2001", "", "", "", "", "", "", "", "", ""}),
       "   1. " + a50.substr(0, 45) + " (2001) [0000]\n"},
      {"music", kMusic, sj_record({"Album", "Artist", "", "1995/04", "", "", "", ""}),
       "   1. Album / Artist" + std::string(30, ' ') + "  (1995) [0000]\n"},
      {"books: author narrowed, year cut to 4", kBooks,
       sj_record({"Book", "", "", "ＡＢＣ　ＤＥ", "", "", "1990/05/01", "", "", "", "", ""}),
       "   1. Book / ABC　DE" + std::string(30, ' ') + "  (1990) [0000]\n"},
      {"places", kPlaces,
       sj_record({"Temple", "寺社", "京都府", "", "", "", "", "", "", "", "", ""}),
       "   1. Temple" + std::string(36, ' ') + " 寺 京都府 [0000]\n"},
      {"trivia: category narrowed", kTrivia, sj_record({"ABC", "ニュース", ""}),
       "   1. ABC (ﾆｭｰｽ)" + std::string(42, ' ') + " [0000]\n"},
      {"trivia over 52: title alone", kTrivia, sj_record({a50, "社会", ""}),
       "   1. " + a50 + "   [0000]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use(c.db);
    write_data_file(0, {c.record});
    fill_hits(1);
    console.screen.clear();
    draw_list_page(s);
    const std::string want = sj(c.want);
    EXPECT_TRUE(console.screen.ends_with(want)) << u8(console.screen);
    // Checks the table itself: a miscounted run of spaces in an expected line fails here. The size
    // is taken after conversion, since UTF-8 lengths differ.
    EXPECT_EQ(want.size(), 66u);
  }
}

// A column whose cut would fall inside a double-byte character leaves the character out
// and puts a space in its place; a cut on a character boundary stays as it was. Each line
// keeps its 66 bytes.
TEST_F(TitleColumnTest, CutsInsideACharacterLeaveItOut) {
  auto times = [](const std::string& text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
  };
  const std::string a30 = times("あ", 30);
  const std::string e = "＝";  // 0x81 0x81: a second byte that is also a first-byte value
  struct Case {
    const char* name;
    uint8_t db;
    std::vector<std::string> lines;  // UTF-8 field lines
    std::string want;                // UTF-8, the list line
  };
  // The 45-byte movie column takes 22 characters of two bytes, and a space fills byte 45. With "＝"
  // the bytes around the cut look alike, so only counting characters from the start of the text
  // tells whether the cut splits one: after "A", 25 of them end at byte 51 and the next would need
  // 52 and 53. The last case fits exactly: 45 + 2 + 4 + 1 = 52.
  const Case cases[] = {
      {"movie title at 45", kMovies, {a30, "", "", "", "", "", "1990"},
       "   1. " + times("あ", 22) + "  (1990) [0000]\n"},
      {"movie year at 4", kMovies, {"T", "", "", "", "", "", "1９９０"},
       "   1. T" + std::string(44, ' ') + " (1９ ) [0000]\n"},
      {"music title at 44", kMusic, {"A" + a30, "", "", "1995"},
       "   1. A" + times("あ", 21) + "   (1995) [0000]\n"},
      {"music year at 4", kMusic, {"A", "", "", "1９９５"},
       "   1. A / " + std::string(40, ' ') + "  (1９ ) [0000]\n"},
      {"books title at 44", kBooks, {"A" + a30, "", "", "", "", "", "1990/05/01"},
       "   1. A" + times("あ", 21) + "   (1990) [0000]\n"},
      {"books year at 4", kBooks, {"B", "", "", "", "", "", "1９９０/05"},
       "   1. B / " + std::string(40, ' ') + "  (1９ ) [0000]\n"},
      {"places name at 42", kPlaces, {"A" + a30, "寺社", "京都府"},
       "   1. A" + times("あ", 20) + "  寺 京都府 [0000]\n"},
      {"places category at 2", kPlaces, {"P", "A寺", "京都府"},
       "   1. P" + std::string(41, ' ') + " A  京都府 [0000]\n"},
      {"places prefecture at 6", kPlaces, {"P", "寺社", "A京都府"},
       "   1. P" + std::string(41, ' ') + " 寺 A京都  [0000]\n"},
      {"cooking title at 52", kCooking, {"A" + a30},
       "   1. A" + times("あ", 25) + "  [0000]\n"},
      {"cooking title of second bytes in first-byte range", kCooking, {"A" + times(e, 26)},
       "   1. A" + times(e, 25) + "  [0000]\n"},
      {"cooking title cut on a boundary", kCooking, {times(e, 27)},
       "   1. " + times(e, 26) + " [0000]\n"},
      {"trivia title at 52", kTrivia, {"A" + a30, "社会"},
       "   1. A" + times("あ", 25) + "  [0000]\n"},
      {"trivia title and category filling 52", kTrivia, {"A" + times("あ", 22), "社会"},
       "   1. A" + times("あ", 22) + " (社会) [0000]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use(c.db);
    std::vector<std::string> lines = c.lines;
    // Fills up with empty field lines to 16, the number the movie records have in the test above,
    // so that one table serves all the databases.
    lines.resize(16);
    write_data_file(0, {sj_record(lines)});
    fill_hits(1);
    console.screen.clear();
    draw_list_page(s);
    const std::string want = sj(c.want);
    EXPECT_TRUE(console.screen.ends_with(want)) << u8(console.screen);
    EXPECT_EQ(want.size(), 66u);
  }
}

// A hit whose record cannot be read still takes a full line, so the columns stay aligned. The
// serial comes from the hit itself: file 7, slot 3 gives 0703.
TEST_F(TitleColumnTest, MissingFileOrRecordShowsEmptyColumns) {
  struct Case {
    uint8_t db;
    std::string blank;  // the columns between the position and the serial
  };
  const Case cases[] = {
      {kCooking, std::string(52, ' ')},
      {kTrivia, std::string(52, ' ')},  // no " ()" for a record that is gone
      {kMusic, std::string(44, ' ') + "  (    )"},
      {kPlaces, std::string(42 + 1 + 2 + 1 + 6, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.db);
    use(c.db, 2);
    // File 1 exists but its slot 0 points nowhere; file 7 does not exist.
    std::string file = testing::pack_data_file(dir, c.db, 1, {"Kept\n\n\n\n\n\n\n\n\n\n\n\n"});
    // The first 8 bytes of the header are the entry of slot 0.
    file.replace(0, 8, "       0");
    testing::write_raw_data_file(dir, c.db, 1, file);
    clear_hits(s.hits, s.largest_count);
    append_hit(s.hits, 7, 3);
    append_hit(s.hits, 1, 0);
    s.hits.owner = c.db;
    console.screen.clear();
    draw_list_page(s);
    EXPECT_TRUE(
        console.screen.ends_with("   1. " + c.blank + " [0703]\n   2. " + c.blank + " [0100]\n"))
        << u8(console.screen);
  }
}

}  // namespace
}  // namespace veldor
