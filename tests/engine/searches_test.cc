#include "engine/searches.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "store/index_names.h"
#include "engine/hit_rows.h"
#include "support/data_builder.h"
#include "support/sjis.h"
#include "support/temp_dir.h"
#include "text/text.h"

namespace veldor {
namespace {

using testing::Hit;
using testing::hits_of;

using testing::sj;
using testing::TempDir;

// A sink that keeps everything it is handed, in order: the hits as found, the progress
// lines, and where finish came.
class RecordingSink final : public SearchSink {
 public:
  void progress(std::string_view line) override { lines.emplace_back(line); }
  void hit(uint8_t file, uint8_t slot, uint16_t key) override {
    hits.push_back({file, slot, key});
  }
  void finish() override { finished_after = static_cast<int>(lines.size()); }
  uint16_t count() const override { return static_cast<uint16_t>(hits.size()); }

  std::vector<Hit> hits;
  std::vector<std::string> lines;
  int finished_after = -1;  // the progress lines before finish; -1: never finished
};

TEST(HitListSink, KeepsTheListOrderOfTheDatabase) {
  struct Case {
    const char* what;
    uint8_t database;
    std::vector<Hit> handed;
    std::vector<Hit> want;  // keys as the list holds them (kept for the sorted ones only)
  };
  const Case cases[] = {
      // By year, equal years in the order found; 3000 (no year) last.
      {"movies", kMovies, {{0, 1, 1990}, {0, 2, 1985}, {1, 0, 1990}, {1, 5, 3000}, {2, 0, 1985}},
       {{0, 2, 1985}, {2, 0, 1985}, {0, 1, 1990}, {1, 0, 1990}, {1, 5, 3000}}},
      {"books", kBooks, {{3, 3, 2001}, {0, 0, 1999}}, {{0, 0, 1999}, {3, 3, 2001}}},
      // In the order found, whatever key is handed.
      {"cooking", kCooking, {{1, 9, 0}, {0, 4, 0}, {0, 2, 0}}, {{1, 9, 0}, {0, 4, 0}, {0, 2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HitList list;
    ASSERT_TRUE(list.allocate(100));
    clear_hits(list, 100);
    HitListSink sink(list, c.database);
    for (const Hit& h : c.handed) {
      sink.hit(h.file, h.slot, h.key);
      sink.progress("dropped\r");
    }
    EXPECT_EQ(sink.count(), c.handed.size());
    sink.finish();
    std::vector<Hit> got = hits_of(list);
    if (!database_info(c.database).sorted_by_year()) {
      for (Hit& h : got) h.key = 0;  // the list keeps no key for these
    }
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(list.record_indices[c.want.size()], kEndMark);
  }
}

TEST(HitListSink, FullListKeepsTheFirstHits) {
  HitList list;
  ASSERT_TRUE(list.allocate(0));  // room for 99 hits and the end mark
  clear_hits(list, 0);
  HitListSink sink(list, kMovies);
  for (int i = 0; i < 150; ++i) {
    sink.hit(static_cast<uint8_t>(i / 100), static_cast<uint8_t>(i % 100),
             static_cast<uint16_t>(2000 - i));
  }
  sink.finish();
  EXPECT_EQ(sink.count(), 99);
  EXPECT_EQ(list.file_numbers[0], 0);
  EXPECT_EQ(list.record_indices[0], 98);  // the latest kept year first
  EXPECT_EQ(list.record_indices[99], kEndMark);
}

// A movies directory of two data files (0 and 2) and, when asked, the index files of
// field 1 and of the year field; the cores run on it with a recording sink.
class CoreTest : public ::testing::Test {
 protected:
  CoreTest() {
    testing::pack_data_file(dir, kMovies, 0,
                            {movie("アルファ", "1990"), movie("ベータ", "1985"),
                             movie("アルファ二", "1970")});
    testing::pack_data_file(dir, kMovies, 2, {movie("ガンマ", "1960"), movie("アルファ三", "")});
  }
  static std::string movie(const std::string& title, const std::string& year) {
    return title + "\n\n1\n\n\n\n" + year + "\n\n\n\n\n\n\n\n\n\nバンパイアの話\n";
  }
  // Index lines of field `field` for the 200 records (data file 1 is missing, so the
  // lines of file 2 follow those of file 0).
  void write_index(int field, const std::vector<std::string>& lines) {
    std::string bytes = "200\r\n";
    for (int i = 0; i < 200; ++i) {
      char folded[1001] = "";  // folded as the index builder writes it
      if (static_cast<size_t>(i) < lines.size()) fold_for_match(folded, sj(lines[i]).c_str());
      bytes += std::string(folded) + "\r\n";
    }
    dir.write(index_file_name("MOVI", field), bytes);
  }
  SearchScope scope() { return {*files, dir.path(), kMovies, 200, data, memo}; }
  void criterion(int slot, const std::string& utf8) {
    const std::string text = sj(utf8);
    std::memcpy(form.slots[slot], text.c_str(), text.size() + 1);
  }

  TempDir dir;
  std::unique_ptr<Files> files = make_posix_files();
  DataFileState data;
  MemoState memo;
  SearchForm form;
  RecordingSink sink;
};

TEST_F(CoreTest, SequentialSearchHandsHitsThenFinishesAfterTheLastProgressLine) {
  criterion(0, "アルファ");
  ASSERT_TRUE(prepare_field_search(form, kMovies));
  SearchScope s = scope();
  EXPECT_FALSE(index_search_usable(s, form));
  search_fields(s, form, IndexUse::kPresent, sink);
  EXPECT_EQ(sink.hits, (std::vector<Hit>{{0, 0, 1990}, {0, 2, 1970}, {2, 1, 3000}}));
  // One line after each data file: the files passed so far and the hits so far.
  EXPECT_EQ(sink.lines, (std::vector<std::string>{sj("通常検索中  (100件)  該当数  (2件)\r"),
                                                  sj("通常検索中  (300件)  該当数  (3件)\r")}));
  EXPECT_EQ(sink.finished_after, 2);
  EXPECT_EQ(data.open_number, 0);  // no data file left open
}

TEST_F(CoreTest, IndexSearchReadsTheIndexLinesNotTheRecords) {
  // The index says otherwise than the records: its lines are what the search sees.
  std::vector<std::string> titles(200);
  titles[0] = "X";
  titles[1] = "アルファ";
  titles[106] = "アルファ";
  write_index(1, titles);
  write_index(7, {"1990", "1985"});
  criterion(0, "アルファ");
  ASSERT_TRUE(prepare_field_search(form, kMovies));
  SearchScope s = scope();
  EXPECT_TRUE(index_search_usable(s, form, IndexUse::kCurrent));
  search_fields(s, form, IndexUse::kCurrent, sink);
  // Index line 1 is record 1 of file 0; line 106 is record 6 of file 2.
  EXPECT_EQ(sink.hits, (std::vector<Hit>{{0, 1, 1985}, {2, 6, 3000}}));
  EXPECT_EQ(sink.lines, (std::vector<std::string>{sj("INDEX 検索中  (0件)  該当数  (0件)\r"),
                                                  sj("INDEX 検索中  (100件)  該当数  (1件)\r"),
                                                  sj("INDEX 検索中  (200件)  該当数  (2件)\r")}));
  EXPECT_EQ(sink.finished_after, 2);
}

TEST_F(CoreTest, KeywordSearchLooseAndExact) {
  struct Case {
    const char* keyword;
    bool loose;
    std::vector<Hit> want;
  };
  const Case cases[] = {
      {"ﾊﾞﾝﾊﾟｲｱ", true, {{0, 0, 1990}, {0, 1, 1985}, {0, 2, 1970}, {2, 0, 1960}, {2, 1, 3000}}},
      {"ﾊﾞﾝﾊﾟｲｱ", false, {}},
      {"ガン マ", false, {{2, 0, 1960}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    RecordingSink got;
    criterion(kKeywordSlot, c.keyword);
    prepare_keyword(form, c.loose);
    SearchScope s = scope();
    keyword_search(s, form, c.loose, got);
    EXPECT_EQ(got.hits, c.want);
    ASSERT_EQ(got.lines.size(), 2u);  // one line after each data file found
    EXPECT_EQ(got.lines[1], sj("全件検索中  (300件)  該当数  (" + std::to_string(c.want.size()) +
                               "件)\r"));
    EXPECT_EQ(got.finished_after, 2);
  }
}

}  // namespace
}  // namespace veldor
