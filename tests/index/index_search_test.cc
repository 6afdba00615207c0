// Index search against the sequential search: for the same records and up-to-date index
// files both give the same hits in the same order. Also the stale index and the fallback
// to the data files when an index file cannot be opened.
#include "search/search_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <utility>

#include "index/index_file.h"
#include "index/index_fixture.h"
#include "index/index_menu.h"
#include "search/form.h"
#include "search/search_run.h"
#include "store/memo.h"
#include "support/sjis.h"

namespace veldor::testing {
namespace {

using Hits = std::vector<std::pair<int, int>>;  // (file number, slot) in list order

const char* pick(const std::vector<const char*>& values, int n) { return values[n % values.size()]; }

// Movie records with varied fields: years repeat, some are below 1000 or missing.
std::string movie_record(int serial) {
  const int x = serial * 7 + serial / 13;
  return record_text({
      "Title" + std::to_string(serial),
      pick({"ORIG", "", "Orig B"}, x),
      sj(pick({"DRAMA,LOVE", "DRAMA", "SF,LOVE", "ホラー", ""}, x / 3)),
      sj(pick({"DIRA", "dirb", "ＤＩＲＣ"}, serial)),
      "CAST/NAME",
      "",
      pick({"1990", "1985", "", "850", "1990", "2001", "0", "1985/03"}, x / 5),
      "JP",
      std::to_string(80 + (x % 9) * 9),
      "CO", "VHS", "", "ID" + std::to_string(serial % 4), "", "", "", "BODY TEXT"});
}

std::string music_record(int serial) {
  return record_text({"Album" + std::to_string(serial), pick({"ARTIST", "OTHER"}, serial / 2),
                      "POP", pick({"1990/05", "1988/01", "", "1990/01"}, serial * 3 / 7), "ID",
                      "", "", "", "BODY"});
}

std::string place_record(int serial) {
  return record_text({"Place" + std::to_string(serial), sj(pick({"寺", "城", "海"}, serial)),
                      sj("京都府"), "075", "x", "BUS", "9-17", "", "ID", "", "", "", "BODY"});
}

struct Dataset {
  uint8_t database;
  std::vector<int> file_numbers;
  std::string (*record)(int serial);
};

void add_files(IndexFixture& f, const Dataset& d) {
  for (int n : d.file_numbers) {
    std::vector<std::string> records;
    for (int r = 0; r < 100; ++r) records.push_back(d.record(n * 100 + r));
    f.add_data_file(n, records);
  }
  f.session.largest_count = 10000;
}

// Memos of data file 1 of the movies: every fifth record says NOTE.
void write_memos(IndexFixture& f) {
  std::string directory(1000, '\xFF');
  directory[2] = 0;  // data file 1 -> block 0
  directory[3] = 0;
  std::string block(6000, '\0');
  for (int r = 0; r < 100; r += 5) memcpy(&block[r * 60], "NOTE", 4);
  f.dir.write(std::string(f.prefix()) + "MEMO.VLD", directory + block);
}

void build_all_indexes(IndexFixture& f) {
  for (int field = 1; field < f.session.database().field_count; ++field) {
    strcpy(f.session.form.slots[field - 1], sj("○").c_str());
  }
  build_chosen_indexes(f.session);
}

struct Criterion {
  int slot;  // -1: the memo slot
  std::string text;
};

Hits search(IndexFixture& f, const std::vector<Criterion>& criteria) {
  clear_search_form(f.session);
  for (const Criterion& c : criteria) {
    const int slot = c.slot < 0 ? memo_slot(f.session.database_id) : c.slot;
    strcpy(f.session.form.slots[slot], c.text.c_str());
  }
  load_memo_directory(f.session.memo, f.session.files, memo_file_path(f.session.database_files()));
  f.console.screen.clear();
  f.session.screen_state = SCREEN_SEARCH_RUN;
  run_search(f.session);
  EXPECT_EQ(f.session.screen_state, SCREEN_RESULT_LIST);
  Hits hits;
  for (int i = 0; i < f.session.hits.hit_count; ++i) {
    hits.emplace_back(f.session.hits.file_numbers[i], f.session.hits.record_indices[i]);
  }
  return hits;
}

bool used_index(const IndexFixture& f) { return f.console.screen.find("INDEX ") != std::string::npos; }

struct SearchCase {
  const char* name;
  std::vector<Criterion> criteria;
  bool finds = true;  // false: the case has no hit
};

// Runs every case without and then with index files and compares the hit lists.
void expect_same_hits(const Dataset& d, const std::vector<SearchCase>& cases) {
  IndexFixture f(d.database);
  add_files(f, d);
  if (d.database == kMovies) write_memos(f);
  std::vector<Hits> sequential;
  for (const SearchCase& c : cases) {
    sequential.push_back(search(f, c.criteria));
    EXPECT_FALSE(used_index(f)) << c.name;
    EXPECT_EQ(sequential.back().empty(), !c.finds) << c.name;
  }
  build_all_indexes(f);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const Hits indexed = search(f, cases[i].criteria);
    EXPECT_TRUE(used_index(f));
    EXPECT_EQ(indexed, sequential[i]);
  }
}

TEST(IndexSearch, SameHitsAsSequentialMovies) {
  const std::vector<SearchCase> cases = {
      {"one term", {{0, "title1"}}},
      {"two terms", {{2, "DRAMA,LOVE"}}},
      {"full-width terms", {{2, sj("ｄｒａｍａ、ｌｏｖｅ")}}},
      {"range", {{8, "90-120"}}},
      {"open ranges", {{6, "1986-"}, {8, "-110"}}},
      {"several fields", {{3, "DIRC"}, {1, "orig"}}},
      {"memo", {{-1, "NOTE"}}},
      {"memo and field", {{-1, "NOTE"}, {12, "ID1"}}},
      {"every record", {{12, "ID"}}},
      {"late slot", {{10, "vhs"}}},
      {"no hit", {{0, "NOSUCH"}}, false},
  };
  expect_same_hits({kMovies, {0, 1, 3, 7}, movie_record}, cases);
}

TEST(IndexSearch, SameHitsAsSequentialMusicAndPlaces) {
  expect_same_hits({kMusic, {1, 2, 4}, music_record},
                   {{"title", {{0, "album1"}}}, {"artist", {{1, "ARTIST"}}}, {"year", {{3, "1989-1990"}}}});
  expect_same_hits({kPlaces, {0, 5}, place_record},
                   {{"category", {{1, sj("寺")}}}, {"two fields", {{0, "place1"}, {5, "BUS"}}}});
}

// The year order itself: by year, equal years in record order, no usable year last.
TEST(IndexSearch, HitsInYearOrder) {
  IndexFixture f(kMovies);
  add_files(f, {kMovies, {0, 2}, movie_record});
  build_all_indexes(f);
  const Hits hits = search(f, {{12, "ID"}});
  ASSERT_TRUE(used_index(f));
  ASSERT_EQ(hits.size(), 200u);
  EXPECT_EQ(hits.front().first, 0);
  int last_key = 0;
  std::pair<int, int> last_hit{-1, -1};
  for (const auto& hit : hits) {
    const std::string record = movie_record(hit.first * 100 + hit.second);
    const size_t line_start = [&] {
      size_t at = 0;
      for (int i = 0; i < 6; ++i) at = record.find('\n', at) + 1;
      return at;
    }();
    int key = atoi(record.c_str() + line_start);
    if (key < 1000) key = 3000;
    EXPECT_GE(key, last_key);
    if (key == last_key) {
      EXPECT_LT(last_hit, hit);
    }
    last_key = key;
    last_hit = hit;
  }
  EXPECT_EQ(last_key, 3000);
}

// An index built for three data files, read after a fourth was added: the fourth file's
// records meet empty lines and never match; the sequential search finds them.
TEST(IndexSearch, StaleIndexNeverMatchesNewRecords) {
  IndexFixture f(kMovies);
  add_files(f, {kMovies, {0, 1, 3}, movie_record});
  build_all_indexes(f);
  std::vector<std::string> records;
  for (int r = 0; r < 100; ++r) records.push_back(movie_record(r));
  f.add_data_file(4, records);
  const Hits indexed = search(f, {{12, "ID"}});
  ASSERT_TRUE(used_index(f));
  EXPECT_EQ(indexed.size(), 300u);
  for (const auto& hit : indexed) EXPECT_NE(hit.first, 4);
  f.files.fail_open("MOVIIDX7.VLD");
  EXPECT_EQ(search(f, {{12, "ID"}}).size(), 400u);
}

// Progress: once per data file, from 0 records to the record count, with the hits so far;
// on the screen only.
TEST(IndexSearch, ProgressCountsRecordsAndHits) {
  IndexFixture f(kPlaces);
  add_files(f, {kPlaces, {0, 1, 3}, place_record});
  build_all_indexes(f);
  f.session.capture.pending.clear();
  ASSERT_EQ(search(f, {{8, "ID"}}).size(), 300u);
  std::string want;
  for (int n : {0, 100, 200, 300}) want += format("INDEX 検索中  (%d件)  該当数  (%d件)\r", n, n);
  const std::string screen = u8(f.console.screen);
  EXPECT_NE(screen.find(want), std::string::npos) << screen;
  EXPECT_EQ(f.session.capture.pending.find("INDEX"), std::string::npos);
}

// Data files that vanish after the index was built: the walk stops after file 99 and
// only the records of the remaining files can be hits.
TEST(IndexSearch, VanishedDataFilesEndTheWalk) {
  IndexFixture f(kMovies);
  add_files(f, {kMovies, {0, 1, 3}, movie_record});
  build_all_indexes(f);
  std::filesystem::remove(f.dir.path() + data_name("MOVI", 3));
  std::filesystem::remove(f.dir.path() + data_name("MOVI", 1));
  const Hits hits = search(f, {{12, "ID"}});
  ASSERT_TRUE(used_index(f));
  EXPECT_EQ(hits.size(), 100u);
  for (const auto& hit : hits) EXPECT_EQ(hit.first, 0);
}

// A damaged index file with a line far longer than any folded field: the line is cut,
// and the records behind it still read their own lines.
TEST(IndexSearch, OverlongIndexLineKeepsFilesInStep) {
  IndexFixture f(kMovies);
  add_files(f, {kMovies, {0, 1}, movie_record});
  const std::vector<Criterion> criteria = {{0, "TITLE1"}};
  const Hits sequential = search(f, criteria);
  build_all_indexes(f);
  std::string index = f.dir.read("MOVIIDX1.VLD");
  const std::string line = "\r\nTITLE5\r\n";
  index.replace(index.find(line), line.size(), "\r\nTITLE5" + std::string(5000, 'Z') + "\r\n");
  f.dir.write("MOVIIDX1.VLD", index);
  EXPECT_EQ(search(f, criteria), sequential);
  ASSERT_TRUE(used_index(f));
}

// An index file longer than its lines can be (the count line and one line of at most 1000
// bytes and CR LF per record) is damaged and not read; one of exactly that length is.
TEST(IndexSearch, IndexLongerThanItsLinesCanBeIsNotRead) {
  for (const bool over : {false, true}) {
    SCOPED_TRACE(over ? "one byte over" : "at the limit");
    IndexFixture f(kMovies);
    add_files(f, {kMovies, {0, 1}, movie_record});
    const std::vector<Criterion> criteria = {{0, "TITLE1"}};
    const Hits sequential = search(f, criteria);
    build_all_indexes(f);
    std::string index = f.dir.read("MOVIIDX1.VLD");
    const size_t limit = 1002 * (200 + 1);
    ASSERT_LT(index.size(), limit);
    index.resize(limit + (over ? 1 : 0), '\0');  // zero bytes behind the last line
    f.dir.write("MOVIIDX1.VLD", index);
    EXPECT_EQ(search(f, criteria), sequential);
    EXPECT_EQ(used_index(f), !over);
  }
}

// The files exist when the search is chosen but one cannot be opened: the data files are
// searched instead, with the same result.
TEST(IndexSearch, UnopenableIndexFallsBackToDataFiles) {
  for (const char* failing : {"MOVIIDX1.VLD", "MOVIIDX7.VLD", "MOVIIDXD.VLD"}) {
    SCOPED_TRACE(failing);
    IndexFixture f(kMovies);
    add_files(f, {kMovies, {0, 2}, movie_record});
    const std::vector<Criterion> criteria = {{0, "TITLE1"}, {12, "ID1"}};
    const Hits sequential = search(f, criteria);
    build_all_indexes(f);
    f.files.fail_open(failing);
    EXPECT_TRUE(index_search_usable(search_scope(f.session), f.session.form));
    const Hits fallback = search(f, criteria);
    EXPECT_FALSE(sequential.empty());
    EXPECT_EQ(fallback, sequential);
  }
}

// Which index files the search needs: every criterion's field but the memo's, and the
// year field of movies, music and books.
TEST(IndexSearch, UsableOnlyWithEveryNeededFile) {
  struct Case {
    const char* name;
    uint8_t database;
    std::vector<int> files;  // index files present
    std::vector<int> slots;  // slots with a criterion; -1 the memo slot
    bool usable;
  };
  const Case cases[] = {
      {"title and year", kMovies, {1, 7}, {0}, true},
      {"year missing", kMovies, {1}, {0}, false},
      {"title missing", kMovies, {7}, {0}, false},
      {"memo needs none", kMovies, {7}, {-1}, true},
      {"two fields, one missing", kMovies, {1, 7}, {0, 3}, false},
      {"music year", kMusic, {1, 4}, {0}, true},
      {"music without year", kMusic, {1}, {0}, false},
      {"books year", kBooks, {1}, {0}, false},
      {"places have no year", kPlaces, {2}, {1}, true},
      {"places missing", kPlaces, {}, {1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexFixture f(c.database);
    for (int field : c.files) f.dir.write(index_file_name(f.prefix(), field), "100\r\n");
    for (int slot : c.slots) strcpy(f.session.form.slots[slot < 0 ? memo_slot(c.database) : slot], "x");
    EXPECT_EQ(index_search_usable(search_scope(f.session), f.session.form), c.usable);
  }
}

// A search that may use only current index files: every needed file must hold the
// database's record count, else the data files are read.
TEST(IndexSearch, CurrentUseWantsEveryNeededFileCurrent) {
  struct Case {
    const char* name;
    const char* title_count;  // first line of the title's index file
    const char* year_count;   // first line of the year's
    bool current;
  };
  const Case cases[] = {
      {"both current", "200", "200", true},
      {"title stale", "100", "200", false},
      {"year stale", "200", "300", false},
      {"no count", "", "200", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexFixture f(kMovies);
    f.session.record_count[kMovies] = 200;
    f.dir.write(index_file_name(f.prefix(), 1), std::string(c.title_count) + "\r\n");
    f.dir.write(index_file_name(f.prefix(), 7), std::string(c.year_count) + "\r\n");
    strcpy(f.session.form.slots[0], "x");
    EXPECT_TRUE(index_search_usable(search_scope(f.session), f.session.form, IndexUse::kPresent));
    EXPECT_EQ(index_search_usable(search_scope(f.session), f.session.form, IndexUse::kCurrent), c.current);
  }
}

}  // namespace
}  // namespace veldor::testing
