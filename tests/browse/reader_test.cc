#include "browse/reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/browse_fixture.h"
#include "store/data_file.h"
#include "store/memo.h"

namespace veldor {
namespace {

using testing::sj;
using testing::sj_record;
using testing::u8;

const std::string kRule = std::string(64, '=') + "\n";
const char kReaderPrompt[] = "【読出中】  コマンド(M,S,F,N,R,B,C,W,H,Q)=";
const char kNavPrompt[] = "\n番号またはコマンド(M,S,F,N,R,B,H,Q)=";

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string numbered(const char* prefix, int first, int last) {
  std::string out;
  for (int i = first; i <= last; ++i) out += prefix + std::to_string(i) + "\n";
  return out;
}

std::string times(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

const std::string kErase = "\x1b[A" + std::string(43, ' ') + "\r";

std::vector<std::string> body_lines(int n) {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) lines.push_back("L" + std::to_string(i));
  return lines;
}

class ReaderTest : public testing::BrowseFixture {
 protected:
  // Cooking records DISH0.. with `body` lines L1.. each, as hits 1.. of file 0.
  void cooking(int records, int body, const std::string& title_suffix = "") {
    close_data_file(s.data, s.files);  // the reader leaves its file open; the next case rewrites it
    use(kCooking);
    std::vector<std::string> packed;
    for (int i = 0; i < records; ++i) {
      std::vector<std::string> lines = {"DISH" + std::to_string(i) + title_suffix, "CAT", "ID"};
      for (const std::string& line : body_lines(body)) lines.push_back(line);
      packed.push_back(sj_record(lines));
    }
    write_data_file(0, packed);
    fill_hits(records);
  }
};

TEST_F(ReaderTest, NavigationStepsThroughHitsAndLeaves) {
  struct Case {
    const char* keys;  // C stops a record and reaches the navigation prompt
    int start;
    uint8_t want_screen;  // 0: the keys ran out at the navigation prompt
    int want_position;
    const char* message;
  };
  const Case cases[] = {
      {"C\rN\r", 3, 0, 3, "\n次のデータはありません\n"},
      {"C\rB\r", 1, 0, 1, "\n前のデータはありません\n"},
      {"C\rN\rM\r", 1, SCREEN_MAIN_MENU, 2, nullptr},  // M at the reader's own prompt
      {"C\rB\rC\rR\rS\r", 2, SCREEN_DB_MENU, 1, nullptr},
      {"C\r3\rF\r", 1, SCREEN_RESULT_LIST, 3, nullptr},
      {"C\r4\rC\rF\r", 2, SCREEN_RESULT_LIST, 2, nullptr},  // 4 is beyond the list
      {"\r\r\rs\r", 1, SCREEN_DB_MENU, 2, nullptr},         // N through a record, then the next
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    cooking(3, 2);
    console.screen.clear();
    ended = false;
    s.screen_state = SCREEN_RESULT_LIST;
    s.hits.position = static_cast<uint16_t>(c.start);
    run(read_hits, c.keys);
    EXPECT_EQ(ended, c.want_screen == 0);
    if (c.want_screen != 0) {
      EXPECT_EQ(s.screen_state, c.want_screen);
    }
    EXPECT_EQ(s.hits.position, c.want_position);
    if (c.message) {
      EXPECT_TRUE(console.screen.ends_with(sj(std::string(c.message) + kNavPrompt)))
          << u8(console.screen);
    }
  }
}

TEST_F(ReaderTest, PageBackCountsLinesFromTheRecordsStart) {
  struct Case {
    const char* name;
    int body;
    std::string title_suffix;
    std::string want;  // the page under "【１ページ戻ります】"
  };
  const Case cases[] = {
      // 3 field lines + 18 + 14 and the terminator: B leaves 0, the file's first 18 lines
      {"count exactly 0", 32, "", "DISH0\nCAT\nID\n" + numbered("L", 1, 15)},
      {"second page back to the first", 40, "", numbered("L", 1, 18)},
      // a 100-byte title is two 79-byte pieces when B skips lines
      {"long field line", 40, std::string(95, 'x'), "ID\n" + numbered("L", 1, 17)},
      // 236 bytes of DISH0x and full-width characters: pieces of 78, 78, 78 and the last
      // character, none of them split
      {"long field line of full-width characters", 40, "x" + times("ア", 115),
       "ア\nCAT\nID\n" + numbered("L", 1, 15)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cooking(1, c.body, c.title_suffix);
    console.screen.clear();
    run(read_hits, "\r\rB\r");
    const std::string marker = sj("\n【１ページ戻ります】\n\n");
    const size_t at = console.screen.find(marker);
    ASSERT_NE(at, std::string::npos) << u8(console.screen);
    EXPECT_EQ(console.screen.substr(at + marker.size()), sj(c.want + kReaderPrompt))
        << u8(console.screen);
  }
}

// Pages of full-width body lines of 80 bytes: every piece ends before the character that
// its 79th byte would split, so a page can end inside a line, the next page goes on with
// that character, and B shows the first page again as it was.
TEST_F(ReaderTest, PagesEndOnWholeCharacters) {
  use(kCooking);
  const std::string wide = times("ア", 40);  // 80 bytes: pieces of 78 and 2 bytes
  std::vector<std::string> lines = {"DISH", "CAT", "ID", "S"};
  for (int i = 0; i < 20; ++i) lines.push_back(wide);
  write_data_file(0, {sj_record(lines)});
  fill_hits(1);
  run(read_hits, "\r\rB\r");
  const std::string page1 = "S\n" + times(wide + "\n", 8) + times("ア", 39);
  const std::string page2 = "ア\n" + times(wide + "\n", 8) + times("ア", 39);
  const std::string& screen = console.screen;
  EXPECT_NE(screen.find(sj(kErase + page1 + kReaderPrompt)), std::string::npos) << u8(screen);
  EXPECT_NE(screen.find(sj(kErase + page2 + kReaderPrompt)), std::string::npos) << u8(screen);
  EXPECT_TRUE(screen.ends_with(sj("\n【１ページ戻ります】\n\n" + page1 + kReaderPrompt)))
      << u8(screen);
}

// A last line that reaches the end of the file, or an end-of-file mark, without a line
// end is shown, and the record ends there; the movie year keeps all its bytes.
TEST_F(ReaderTest, LastLineWithoutLineEndIsShown) {
  struct Case {
    const char* name;
    uint8_t db;
    std::string record;  // bytes behind the header, UTF-8
    std::string want;    // part of the screen
  };
  const Case cases[] = {
      {"movie year at the end of the file", kMovies,
       "T\r\nO\r\nG\r\nD\r\nC\r\nS\r\n1990", "ｽﾀｯﾌ：S\n年国：1990／\n時間：\n"},
      {"movie year cut by an end-of-file mark", kMovies,
       "T\r\nO\r\nG\r\nD\r\nC\r\nS\r\n1990\x1A\r\nUS\r\n", "年国：1990／\n時間：\n"},
      {"body line at the end of the file", kCooking, "DISH\r\nCAT\r\nID\r\nB1\r\nlast",
       kErase + "B1\nlast" + kReaderPrompt},
      {"body line cut by an end-of-file mark", kCooking,
       "DISH\r\nCAT\r\nID\r\nB1\r\nla\x1Ast\r\n--\r\n", kErase + "B1\nla" + kReaderPrompt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    close_data_file(s.data, s.files);
    use(c.db);
    testing::write_raw_data_file(dir, c.db, 0, testing::raw_header({"    1001"}) + sj(c.record));
    fill_hits(1);
    console.screen.clear();
    run(read_hits, "\r");
    EXPECT_NE(console.screen.find(sj(c.want)), std::string::npos) << u8(console.screen);
  }
}

// An entry without a zero byte shows its first 58 bytes; W on it (a full memo, so no key
// is read) saves the block without changing a byte of the file.
TEST_F(ReaderTest, MemoWithoutZeroByteShowsItsFirst58Bytes) {
  use(kCooking);
  write_data_file(0, {sj_record({"DISH", "CAT", "ID", "BODY"})});
  fill_hits(1);
  std::string memo_file(1000, '\xff');
  memo_file[0] = memo_file[1] = '\0';  // data file 0: block 0
  std::string block(6000, 'J');
  block.replace(0, 60, std::string(60, 'M'));
  memo_file += block;
  dir.write("COOKMEMO.VLD", memo_file);
  load_memo_directory(s.memo, s.files, memo_file_path(s.database_files()));
  run(read_hits, "W\rC\r");
  const std::string shown = sj("MEMO：") + std::string(58, 'M') + "\n\n";
  EXPECT_EQ(count_of(console.screen, shown), 2u) << u8(console.screen);
  EXPECT_EQ(dir.read("COOKMEMO.VLD"), memo_file);
}

TEST_F(ReaderTest, RecordThatIsGoneShowsLabelsOnly) {
  struct Case {
    const char* name;
    uint8_t db;
    int file;
    const char* slot_text;  // header slot 0 of data file 0
    std::string fields;     // the labels, each with an empty field
  };
  const std::string cooking_fields = "料理：\n分類：\nＩＤ：\nMEMO：\n\n" + kRule;
  const Case cases[] = {
      {"no such data file", kCooking, 7, nullptr, cooking_fields},
      {"offset -1", kCooking, 0, "       0", cooking_fields},
      {"offset beyond the file", kCooking, 0, " 9999999", cooking_fields},
      // the year and country line is the join alone; the free lines show nothing
      {"movie: no such data file", kMovies, 7, nullptr,
       "題名：\n原題：\n分野：\n監督：\n出演：\nｽﾀｯﾌ：\n年国：／\n時間：\n製作：\n媒体：\n"
       "備考：\nＩＤ：\nMEMO：\n\n" + kRule + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    close_data_file(s.data, s.files);
    use(c.db);
    std::string file = testing::pack_data_file(dir, c.db, 0, {"DISH\nCAT\nID\nBODY\n"});
    if (c.slot_text) {
      file.replace(0, 8, c.slot_text);
      testing::write_raw_data_file(dir, c.db, 0, file);
    }
    clear_hits(s.hits, s.largest_count);
    append_hit(s.hits, static_cast<uint8_t>(c.file), 0);
    s.hits.owner = c.db;
    console.screen.clear();
    ended = false;
    run(read_hits, "\r");
    EXPECT_TRUE(ended);
    EXPECT_EQ(console.screen,
              sj("\n" + kRule + c.fields + kReaderPrompt + "\n" + kErase + kNavPrompt))
        << u8(console.screen);
  }
}

TEST_F(ReaderTest, HelpAndWrongAnswersAskAgain) {
  cooking(1, 30);
  run(read_hits, "H\rX\r\r");
  EXPECT_EQ(count_of(console.screen, sj(kReaderPrompt)), 4u);
  EXPECT_EQ(count_of(console.screen, sj("\n番号またはコマンドが間違っています.\n\n")), 1u);
  EXPECT_NE(console.screen.find(sj("L18\n")), std::string::npos);  // the last answer was N
}

// On a terminal the erase also blanks the rows a long answer wrapped onto (from below)
// and the rest of the prompt's row; piped, it is the plain erase.
TEST_F(ReaderTest, EraseBlanksTheRowsAPromptAndAnswerTook) {
  const std::string up_blank = "\x1b[A\x1b[K";
  struct Case {
    Console::EndedLine line;
    std::string want;
  };
  const Case cases[] = {
      {{-1, 80}, kErase},                                // a pipe: the bytes as ever
      {{0, 43}, kErase},                                 // prompt and a one-letter answer
      {{0, 44}, kErase + "\x1b[K"},                      // a longer answer on the row
      {{1, 80}, up_blank + kErase + "\x1b[K"},           // wrapped onto a second row
      {{2, 40}, up_blank + up_blank + kErase},            // a narrow terminal, rows full
  };
  for (const Case& c : cases) {
    cooking(1, 30);
    console.screen.clear();
    console.ended = c.line;
    run(read_hits, "C\r");
    const size_t at = console.screen.find(sj(kReaderPrompt) + "C\n");
    ASSERT_NE(at, std::string::npos) << c.line.rows;
    const std::string after = console.screen.substr(at + sj(kReaderPrompt).size() + 2);
    EXPECT_EQ(after.substr(0, c.want.size()), c.want) << c.line.rows << " " << c.line.columns;
    EXPECT_EQ(after.find("\x1b[K", c.want.size()), std::string::npos) << c.line.rows;
  }
}

}  // namespace
}  // namespace veldor
