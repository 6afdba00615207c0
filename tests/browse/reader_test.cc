#include "browse/reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/browse_fixture.h"
#include "store/data_file.h"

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

std::vector<std::string> body_lines(int n) {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) lines.push_back("L" + std::to_string(i));
  return lines;
}

class ReaderTest : public testing::BrowseFixture {
 protected:
  // Cooking records DISH0.. with `body` lines L1.. each, as hits 1.. of file 0.
  void cooking(int records, int body, const std::string& title_suffix = "") {
    close_data_file(s);  // the reader leaves its file open; the next case rewrites it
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

TEST_F(ReaderTest, RecordThatIsGoneShowsLabelsOnly) {
  struct Case {
    const char* name;
    int file;
    const char* slot_text;  // header slot 0 of data file 0
  };
  const Case cases[] = {
      {"no such data file", 7, nullptr},
      {"offset -1", 0, "       0"},
      {"offset beyond the file", 0, " 9999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    close_data_file(s);
    use(kCooking);
    std::string file = testing::pack_data_file(dir, kCooking, 0, {"DISH\nCAT\nID\nBODY\n"});
    if (c.slot_text) {
      file.replace(0, 8, c.slot_text);
      testing::write_raw_data_file(dir, kCooking, 0, file);
    }
    clear_hits(s.hits, s.largest_count);
    append_hit(s.hits, static_cast<uint8_t>(c.file), 0);
    s.hits.owner = kCooking;
    console.screen.clear();
    ended = false;
    run(read_hits, "\r");
    EXPECT_TRUE(ended);
    EXPECT_EQ(console.screen,
              sj("\n" + kRule + "料理：\n分類：\nＩＤ：\nMEMO：\n\n" + kRule + kReaderPrompt +
                 "\n" + "\x1b[A" + std::string(43, ' ') + "\r" + kNavPrompt))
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

}  // namespace
}  // namespace veldor
