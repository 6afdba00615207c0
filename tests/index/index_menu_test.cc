// Index menu: marks per field, toggling by number, the year field, the places shift,
// and building with G or Return.
#include "index/index_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "index/index_file.h"
#include "index/index_fixture.h"
#include "support/sjis.h"

namespace veldor::testing {
namespace {

const char kSort[] = "○作成する（ソート用）";
const char kChosen[] = "○作成する";
const char kBuilt[] = "●作成済";

// Keys toggle marks; the script ends with S, F or M, which leaves the menu.
TEST(IndexMenu, MarksAndToggles) {
  struct Case {
    const char* name;
    uint8_t database;
    std::vector<int> built;  // fields whose index file exists at entry
    const char* keys;
    std::map<int, const char*> marks;  // field -> mark (UTF-8); fields not listed are empty
    uint8_t screen;
  };
  const Case cases[] = {
      {"movies on entry", kMovies, {}, "S\r", {{7, kSort}}, SCREEN_DB_MENU},
      {"toggle twice", kMovies, {}, "3\r3\r5\rF\r", {{5, kChosen}, {7, kSort}}, SCREEN_DB_MENU},
      {"built and year fields stay", kMovies, {2}, "2\r7\r13\rM\r",
       {{2, kBuilt}, {7, kSort}, {13, kChosen}}, SCREEN_MAIN_MENU},
      {"field_count itself is ignored", kMovies, {}, "14\r15\r-1\rx\rS\r", {{7, kSort}},
       SCREEN_DB_MENU},
      {"full-width digits", kMovies, {}, "３\rS\r", {{3, kChosen}, {7, kSort}}, SCREEN_DB_MENU},
      {"music year and free lines", kMusic, {7}, "4\r6\r8\rs\r",
       {{4, kSort}, {6, kChosen}, {7, kBuilt}, {8, kChosen}}, SCREEN_DB_MENU},
      {"places shift", kPlaces, {}, "4\r5\r10\r11\rS\r", {{4, kChosen}, {6, kChosen}, {11, kChosen}},
       SCREEN_DB_MENU},
      {"places -1 wraps to 0", kPlaces, {}, "-1\rS\r", {}, SCREEN_DB_MENU},
      {"trivia", kTrivia, {1}, "1\r3\rS\r", {{1, kBuilt}, {3, kChosen}}, SCREEN_DB_MENU},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexFixture f(c.database, sj(c.keys));
    for (int field : c.built) f.dir.write(index_file_name(f.prefix(), field), "0\r\n");
    index_menu(f.session);
    EXPECT_EQ(f.session.screen_state, c.screen);
    for (int field = 1; field < f.session.database().field_count; ++field) {
      auto it = c.marks.find(field);
      EXPECT_EQ(u8(f.session.form.slots[field - 1]), it == c.marks.end() ? "" : it->second)
          << "field " << field;
    }
    EXPECT_EQ(f.console.keys_left(), 0u);
  }
}

// Each accepted number draws the menu again; a number beyond the fields and H do not.
TEST(IndexMenu, RedrawsAfterChoicesOnly) {
  struct Case { uint8_t database; const char* keys; size_t headings; };
  const Case cases[] = {
      {kMovies, "S\r", 1},
      {kMovies, "3\r3\rS\r", 3},
      {kMovies, "14\rH\rS\r", 1},
      {kPlaces, "-1\rS\r", 2},  // 65535 + 1 is 0 for the places: drawn again
      {kMovies, "-1\rS\r", 1},
      {kMovies, "x\rS\r", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    IndexFixture f(c.database, c.keys);
    index_menu(f.session);
    EXPECT_EQ(count_of(u8(f.console.screen), "インデックス設定メニュー"), c.headings);
  }
}

// G (or Return alone) builds the marked fields, the year field included, and keeps the
// screen, so the menu comes back with the new marks.
TEST(IndexMenu, GoBuildsMarkedFields) {
  struct Case {
    const char* name;
    uint8_t database;
    const char* keys;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"movies year only", kMovies, "G\r", {"MOVIIDX7.VLD"}},
      {"movies with a field", kMovies, "1\r\r", {"MOVIIDX1.VLD", "MOVIIDX7.VLD"}},
      {"places 5 is field 6", kPlaces, "5\rg\r", {"TAMBIDX6.VLD"}},
      {"music free lines", kMusic, "6\r7\r8\r\r",
       {"MUS_IDX4.VLD", "MUS_IDX6.VLD", "MUS_IDX7.VLD", "MUS_IDX8.VLD"}},
      {"nothing marked", kCooking, "\r", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexFixture f(c.database, c.keys);
    f.add_data_file(0, {record_text({"A", "B", "C", "D", "E", "F", "G", "H", "I"})});
    index_menu(f.session);
    EXPECT_EQ(f.session.screen_state, SCREEN_INDEX_MENU);
    for (int field = 1; field < f.session.database().field_count; ++field) {
      const std::string name = index_file_name(f.prefix(), field);
      const bool want = std::find(c.files.begin(), c.files.end(), name) != c.files.end();
      EXPECT_EQ(f.dir.exists(name), want) << name;
    }
    EXPECT_NE(f.console.screen.find("\n\n"), std::string::npos);
    // The next entry shows the built fields as built.
    f.console.add_keys("S\r");
    index_menu(f.session);
    for (const std::string& name : c.files) {
      const int field = std::stoi(name.substr(7, 1), nullptr, 16);
      EXPECT_EQ(u8(f.session.form.slots[field - 1]), kBuilt) << name;
    }
  }
}

}  // namespace
}  // namespace veldor::testing
