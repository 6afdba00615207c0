// The sequential search and the keyword search against a slow, literal reference: each
// record split into its lines, each whole field (or the whole record) folded with the
// same folding routine or stripped by the literal walk, matched by the literal walk
// (terms only where characters begin), hits collected and ordered by year. A generated
// data set of several hundred records spans many windows, a gap in the file numbers, a
// record longer than a window and memos.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "search/comment_search.h"
#include "search/form.h"
#include "search/search_run.h"
#include "text/match_reference.h"
#include "text/text.h"
#include "session/session.h"
#include "store/memo.h"
#include "support/scripted_console.h"
#include "support/sjis.h"
#include "support/temp_dir.h"

namespace veldor::testing {
namespace {

using Hits = std::vector<std::pair<int, int>>;  // (file number, slot) in list order

constexpr size_t kWindow = 50000;
const int kFiles[] = {0, 2, 3};  // file 1 is missing

struct Record {
  int file;
  int slot;
  std::string bytes;  // Shift-JIS, lines ending in CR LF, terminator included
  std::string memo;   // as stored in the memo file
};

// A small deterministic generator, so that every run builds the same data set.
struct Random {
  uint32_t state;
  uint32_t next() { return state = state * 1103515245u + 12345u, (state >> 8) & 0xFFFFFF; }
  const char* pick(const std::vector<const char*>& values) { return values[next() % values.size()]; }
};

// 森 (0x90 0x58) holds X, 海 (0x8A 0x43) C, 桶 (0x89 0xB1) ｱ and 宴 (0x89 0x83) the first
// byte of ア as their second bytes: found byte by byte, these would be found nearly
// everywhere.
const std::vector<const char*> kTitles = {
    "スター・ウォーズ", "ｽﾀｰ ﾄﾚｯｸ", "The Sting", "THE END", "ヴァイオリン物語", "バイオリン弾き",
    "愛の（青春）", "【記録】東京", "ＡＢＣ殺人事件", "abc", "七人の侍", "東京物語",
    "ヒカリの森", "X-MEN", "海の宴Ａ", "アメリカの夜", "桶狭間"};
const std::vector<const char*> kGenres = {"人間,恋愛", "恋愛", "人間,家族", "ＳＦ,アクション",
                                          "時代", "", "家族,恋愛,人間"};
const std::vector<const char*> kDirectors = {"黒沢明", "黒澤明", "小津安二郎", "ＯＺＵ", "ozu"};
const std::vector<const char*> kYears = {"1990", "1985", "", "850", "1975", "1953",
                                         "1985/03", "１９９０", " 1962"};
const std::vector<const char*> kTimes = {"95", "１２０", "105分", "90", "130", "", "121", "119"};
const std::vector<const char*> kNotes = {"note", "NOTE", "ｎｏｔｅ", "", "メモ", "no te"};
const std::vector<const char*> kWords = {"abc", "ABC", "ａｂｃ", "a b c", "東京", "大阪",
                                         "ヴァ", "バ", "（括弧）", "end", "of", "line", "、",
                                         "森", "海", "宴", "桶"};
const std::vector<const char*> kMemos = {"", "", "", "BEST", "best", "ＢＥＳＴ", "好き",
                                         "海", "海C"};
const std::vector<const char*> kPlaceKinds = {"飲", "食", "学", "飲,食", "ﾏﾘﾝ"};
const std::vector<const char*> kPrefectures = {"東京", "大阪", "京都", "北海道"};

std::string body_lines(Random& r, size_t length) {
  std::string body;
  std::string line;
  while (body.size() < length) {
    line += sj(r.pick(kWords));
    if (r.next() % 3 == 0) line += " ";
    if (line.size() > 60 || r.next() % 7 == 0) {
      body += line + "\r\n";
      line.clear();
    }
  }
  return body + line + "\r\n";
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string movie_record(Random& r, int serial, bool long_record) {
  std::vector<std::string> lines = {
      sj(r.pick(kTitles)), "Orig " + std::to_string(serial % 5), sj(r.pick(kGenres)),
      sj(r.pick(kDirectors)), sj("出演者/名前"), "", sj(r.pick(kYears)), "JP", sj(r.pick(kTimes)),
      "CO", "VHS", sj(r.pick(kNotes)), "ID" + std::to_string(serial % 4), "", "", ""};
  std::string text = join_lines(lines);
  if (long_record) {
    text += "LONGHEAD\r\n" + std::string(kWindow + 2000, 'x') + "\r\nLONGTAIL\r\n";
  } else {
    text += body_lines(r, 200 + r.next() % 2300);
  }
  return text + "--\r\n";
}

std::string place_record(Random& r, int serial) {
  std::vector<std::string> lines = {
      sj(r.pick(kTitles)), sj(r.pick(kPlaceKinds)), sj(r.pick(kPrefectures)),
      "03-" + std::to_string(1000 + serial), "", sj(r.pick(kWords)), "9-17",
      sj(r.pick(kNotes)), "ID" + std::to_string(serial % 3), "", "", ""};
  return join_lines(lines) + body_lines(r, 100 + r.next() % 1500) + "--\r\n";
}

std::string data_file_bytes(const std::vector<Record>& records) {
  std::string header(1000, ' ');
  std::string body;
  for (const Record& record : records) {
    char field[16];
    snprintf(field, sizeof field, "%8zu", 1000 + body.size() + 1);
    header.replace(static_cast<size_t>(record.slot) * 8, 8, field);
    body += record.bytes;
  }
  return header + body;
}

// Memo file: the directory names block b for the b-th data file that has memos.
std::string memo_file_bytes(const std::vector<Record>& records) {
  std::string directory(1000, '\xFF');
  std::string blocks;
  for (int file : kFiles) {
    const int block = static_cast<int>(blocks.size() / 6000);
    directory[file * 2] = static_cast<char>(block);
    directory[file * 2 + 1] = 0;
    std::string memos(6000, '\0');
    for (const Record& record : records) {
      if (record.file == file) memos.replace(record.slot * 60, record.memo.size(), record.memo);
    }
    blocks += memos;
  }
  return directory + blocks;
}

std::string folded(const std::string& text) {
  std::string out(text.size() + 1, '\0');
  fold_for_match(out.data(), text.c_str());
  return out.c_str();
}

std::vector<std::string> split_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  return lines;
}

class SearchReference : public ::testing::Test {
 protected:
  void build(uint8_t database) {
    session_.data_dir = dir_.path();
    session_.database_id = database;
    Random r{database * 977u + 1};  // a data set in which every case finds some, not all
    for (int file : kFiles) {
      std::vector<Record> file_records;
      for (int slot = 0; slot < 100; ++slot) {
        const int serial = file * 100 + slot;
        std::string bytes = database == kMovies
                                ? movie_record(r, serial, file == 2 && slot == 50)
                                : place_record(r, serial);
        file_records.push_back({file, slot, std::move(bytes), sj(r.pick(kMemos))});
      }
      char name[32];
      snprintf(name, sizeof name, "%s%04d.VLD", session_.database().prefix, file);
      dir_.write(name, data_file_bytes(file_records));
      records_.insert(records_.end(), file_records.begin(), file_records.end());
    }
    dir_.write(std::string(session_.database().prefix) + "MEMO.VLD", memo_file_bytes(records_));
    session_.record_count[database] = static_cast<uint16_t>(records_.size());
    session_.largest_count = static_cast<uint16_t>(records_.size());
    ASSERT_TRUE(session_.hits.allocate(session_.largest_count));
    load_memo_directory(session_.memo, session_.files, memo_file_path(session_.database_files()));
  }

  // The reference hit list: records in order, then a stable sort by year for movies.
  Hits order(std::vector<std::pair<const Record*, uint16_t>> found) {
    if (session_.database_id == kMovies) {
      std::stable_sort(found.begin(), found.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; });
    }
    Hits hits;
    for (const auto& f : found) hits.emplace_back(f.first->file, f.first->slot);
    return hits;
  }

  uint16_t year_of(const Record& record) {
    if (session_.database_id != kMovies) return 0;
    const uint16_t value = static_cast<uint16_t>(strtol(split_lines(record.bytes)[6].c_str(), nullptr, 10));
    return value < 1000 ? 3000 : value;
  }

  Hits reference_fields(const std::map<int, std::string>& criteria) {
    std::vector<std::pair<const Record*, uint16_t>> found;
    for (const Record& record : records_) {
      const std::vector<std::string> lines = split_lines(record.bytes);
      bool match = true;
      for (const auto& [slot, criterion] : criteria) {
        const std::string text =
            slot == memo_slot(session_.database_id) ? record.memo : folded(lines[slot]);
        if (match_reference(text.c_str(), folded(criterion).c_str()) == 0) match = false;
      }
      if (match) found.emplace_back(&record, year_of(record));
    }
    return order(found);
  }

  Hits reference_keyword(const std::string& keyword, bool loose) {
    std::vector<std::pair<const Record*, uint16_t>> found;
    const std::string key = loose ? folded(keyword) : strip_reference(keyword.c_str());
    for (const Record& record : records_) {
      // A window's worth at most, the LF of its last line end the end of the text.
      const std::string whole = record.bytes.substr(0, std::min(kWindow, record.bytes.size() - 1));
      const std::string text = loose ? folded(whole) : strip_reference(whole.c_str());
      if (match_reference(text.c_str(), key.c_str()) != 0)
        found.emplace_back(&record, year_of(record));
    }
    return order(found);
  }

  Hits listed() const {
    Hits hits;
    for (uint32_t i = 0; i < session_.hits.hit_count; ++i) {
      hits.emplace_back(session_.hits.file_numbers[i], session_.hits.record_indices[i]);
    }
    EXPECT_EQ(session_.hits.record_indices[session_.hits.hit_count], 100);
    return hits;
  }

  Hits run_fields(const std::map<int, std::string>& criteria) {
    clear_search_form(session_);
    for (const auto& [slot, criterion] : criteria) {
      snprintf(session_.form.slots[slot], kSlotSize, "%s", criterion.c_str());
    }
    session_.screen_state = SCREEN_SEARCH_RUN;
    run_search(session_);
    EXPECT_EQ(session_.screen_state, SCREEN_RESULT_LIST);
    EXPECT_EQ(session_.data.open_number, 0);
    return listed();
  }

  Hits run_keyword(const std::string& keyword, bool loose) {
    console_.add_keys(keyword + "\r" + (loose ? "Y" : "N") + "\r");
    session_.screen_state = SCREEN_COMMENT_SEARCH;
    comment_search(session_);
    EXPECT_EQ(session_.screen_state, SCREEN_RESULT_LIST);
    EXPECT_EQ(session_.form.slots[kKeywordSlot][0], '\0');
    EXPECT_EQ(console_.keys_left(), 0u);
    return listed();
  }

  TempDir dir_;
  std::unique_ptr<Files> files_ = make_posix_files();
  ScriptedConsole console_;
  Session session_{console_, *files_};
  std::vector<Record> records_;
};

struct FieldCase {
  std::map<int, std::string> criteria;  // slot -> criterion as typed (UTF-8)
};

void expect_same(const Hits& got, const Hits& want, size_t total) {
  EXPECT_EQ(got, want);
  // A criterion that finds nothing or everything would prove little.
  EXPECT_GT(want.size(), 0u);
  EXPECT_LT(want.size(), total);
}

std::string describe(const std::map<int, std::string>& criteria) {
  std::string text;
  for (const auto& [slot, criterion] : criteria) text += std::to_string(slot) + "=" + criterion + " ";
  return text;
}

TEST_F(SearchReference, MovieFieldSearchAgrees) {
  build(kMovies);
  const FieldCase cases[] = {
      {{{0, "ｽﾀｰ"}}},                 // width and the middle dot folded
      {{{0, "スター"}}},
      {{{0, "the"}}},                 // case folded
      {{{0, "バイオリン"}}},          // kana spellings unified
      {{{0, "(青春)"}}},              // brackets folded
      {{{2, "人間,恋愛"}}},           // two names, any order
      {{{2, "恋愛"}, {8, "90-120"}}},  // AND across lines; a range
      {{{8, "９０－１２０"}}},        // a full-width range
      {{{6, "1980-"}}},
      {{{6, "-1960"}}},
      {{{3, "黒沢"}}},
      {{{11, "note"}}},
      {{{12, "ID1"}, {2, "家族"}}},
      {{{13, "BEST"}}},               // the memo as stored, the criterion folded
      {{{13, "好き"}, {0, "東京"}}},
      // Terms only where characters begin: X not in 森, C not in 海, ｱ not in 桶.
      {{{0, "x"}}},
      {{{0, "ア"}}},
      {{{0, "C"}}},
      {{{13, "c"}}},                   // the memo 海C, not 海
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(describe(c.criteria));
    std::map<int, std::string> typed;
    for (const auto& [slot, criterion] : c.criteria) typed[slot] = sj(criterion);
    expect_same(run_fields(typed), reference_fields(typed), records_.size());
  }
}

TEST_F(SearchReference, PlaceFieldSearchAgrees) {
  build(kPlaces);
  const FieldCase cases[] = {
      {{{1, "飲"}}},
      {{{1, "飲,食"}, {2, "東京"}}},
      {{{5, "abc"}}},
      {{{7, "NOTE"}}},
      {{{9, "best"}}},  // the memo slot of places is the MEMO line's slot 9
      {{{3, "03-12"}}},  // a term, though it also reads as a range
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(describe(c.criteria));
    std::map<int, std::string> typed;
    for (const auto& [slot, criterion] : c.criteria) typed[slot] = sj(criterion);
    expect_same(run_fields(typed), reference_fields(typed), records_.size());
  }
}

TEST_F(SearchReference, KeywordSearchAgrees) {
  build(kMovies);
  struct Case {
    const char* keyword;
    bool loose;
  } const cases[] = {
      {"abc", false}, {"abc", true},       {"ＡＢＣ", false}, {"東京,ABC", true},
      {"東京,ABC", false}, {"スター", true}, {"ヴァ", true},  {"of line", false},
      {"（括弧）", true}, {"LONGHEAD", false},
      // Loose keywords the spelling filter answers in different ways: another spelling
      // of the same folded word, a kanji pair without a common reading, a second term.
      {"バイオリン", true}, {"ｽﾀｰ", true}, {"京", true}, {"東京", true}, {"ａ ｂ", true},
      {"ABC,東京", true}, {"line", true}, {"大阪", true},
      // Terms only where characters begin.
      {"X", true}, {"X", false}, {"ア", true}, {"ア", false}, {"ｱ", true}, {"宴Ａ", false},
      {"C,森", true}, {"C,森", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keyword) + (c.loose ? " loose" : " exact"));
    const std::string keyword = sj(c.keyword);
    expect_same(run_keyword(keyword, c.loose), reference_keyword(keyword, c.loose), records_.size());
  }
  // What lies beyond a window's length in a record too long for one is not searched.
  EXPECT_EQ(run_keyword("LONGTAIL", false), Hits{});
  EXPECT_EQ(run_keyword("LONGHEAD", true), (Hits{{2, 50}}));
}

}  // namespace
}  // namespace veldor::testing
