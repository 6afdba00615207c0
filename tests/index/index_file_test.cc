// Index file names and the bytes, failure paths and replacement rules of the builder.
#include "index/index_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "index/index_fixture.h"
#include "index/index_menu.h"
#include "support/sjis.h"

namespace veldor::testing {
namespace {

// Movie record whose title line (field 1) is `title` and whose other lines are fixed.
std::string movie(const std::string& title, const std::string& director = "DIR") {
  return record_text({title, "ORIG", "GENRE", director, "CAST", "STAFF", "1990", "JP", "100",
                      "CO", "VHS", "NOTE", "ID1", "", "", "", "BODY"});
}

std::vector<std::string> movies_titled(const std::string& stem) {
  std::vector<std::string> records;
  for (int r = 0; r < 100; ++r) records.push_back(movie(stem + std::to_string(r)));
  return records;
}

void mark(Session& s, int field) { strcpy(s.form.slots[field - 1], sj("○").c_str()); }

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Names in the data directory other than the data files themselves.
std::vector<std::string> other_files(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    const bool data_file = name.size() == 12 && isdigit(static_cast<unsigned char>(name[4]));
    if (!data_file) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(IndexFileName, HexDigitPerField) {
  struct Case { const char* prefix; int field; const char* want; };
  const Case cases[] = {
      {"MOVI", 1, "MOVIIDX1.VLD"}, {"MOVI", 7, "MOVIIDX7.VLD"}, {"MOVI", 9, "MOVIIDX9.VLD"},
      {"BOOK", 10, "BOOKIDXA.VLD"}, {"MOVI", 11, "MOVIIDXB.VLD"}, {"MOVI", 12, "MOVIIDXC.VLD"},
      {"MOVI", 13, "MOVIIDXD.VLD"}, {"MUS_", 4, "MUS_IDX4.VLD"},
  };
  for (const Case& c : cases) EXPECT_EQ(index_file_name(c.prefix, c.field), c.want);
}

// Data files 0, 2 and 5: 301 lines, the count first, then each file's records in order;
// an empty or blank field gives an empty line; progress shows each hundred, screen only.
TEST(BuildIndexes, LinesInRecordOrderOverGaps) {
  IndexFixture f(kMovies);
  std::vector<std::string> first = movies_titled("A");
  first[3] = movie("");
  first[4] = movie(sj(" 　 "));
  f.add_data_file(0, first);
  f.add_data_file(2, movies_titled("B"));
  f.add_data_file(5, movies_titled("C"));
  mark(f.session, 1);
  build_chosen_indexes(f.session);

  std::string want = "300\r\n";
  for (const char* stem : {"A", "B", "C"}) {
    for (int r = 0; r < 100; ++r) {
      const bool blank = stem[0] == 'A' && (r == 3 || r == 4);
      want += (blank ? std::string() : stem + std::to_string(r)) + "\r\n";
    }
  }
  EXPECT_EQ(f.dir.read("MOVIIDX1.VLD"), want);
  EXPECT_EQ(other_files(f.dir), std::vector<std::string>{"MOVIIDX1.VLD"});
  const std::string progress = u8(f.console.screen);
  EXPECT_EQ(progress.rfind("\n\n", 0), 0u);
  for (const char* hundreds : {"( 1)(100件) \r", "( 1)(200件) \r", "( 1)(300件) \r\n"}) {
    EXPECT_NE(progress.find(std::string("インデックス作成中  項目") + hundreds), std::string::npos)
        << hundreds;
  }
  EXPECT_TRUE(f.session.capture.pending.empty());
}

// Every marked field is built, in ascending order; the letters A to D name fields 10 to 13;
// an unmarked field is left alone.
TEST(BuildIndexes, MarkedFieldsOnlyWithHexNames) {
  IndexFixture f(kMovies);
  f.add_data_file(0, movies_titled("T"));
  for (int field : {2, 10, 11, 12, 13}) mark(f.session, field);
  strcpy(f.session.form.slots[6], sj("●作成済").c_str());
  build_chosen_indexes(f.session);
  EXPECT_EQ(other_files(f.dir), (std::vector<std::string>{"MOVIIDX2.VLD", "MOVIIDXA.VLD",
                                                          "MOVIIDXB.VLD", "MOVIIDXC.VLD",
                                                          "MOVIIDXD.VLD"}));
  std::string want = "100\r\n";
  for (int r = 0; r < 100; ++r) want += "ID1\r\n";
  EXPECT_EQ(f.dir.read("MOVIIDXD.VLD"), want);  // field 13 is record line 12
  const std::string screen = u8(f.console.screen);
  EXPECT_LT(screen.find("項目( 2)"), screen.find("項目(10)"));
  EXPECT_LT(screen.find("項目(12)"), screen.find("項目(13)"));
}

// An existing index file of another case is the one replaced; a stray temporary file of
// a killed build is cleared away.
TEST(BuildIndexes, ReplacesExistingFileOfAnyCase) {
  IndexFixture f(kMovies);
  f.add_data_file(0, movies_titled("N"));
  f.dir.write("moviidx1.vld", "200\r\nOLD\r\n");
  f.dir.write(".MOVIIDX1.VLD.tmp", "partial");
  mark(f.session, 1);
  build_chosen_indexes(f.session);
  EXPECT_EQ(other_files(f.dir), std::vector<std::string>{"moviidx1.vld"});
  EXPECT_EQ(f.dir.read("moviidx1.vld").substr(0, 10), "100\r\nN0\r\nN");
}

// A short write anywhere ends the whole build: the message once, the failing field's
// index gone (an older one as well), the fields finished before it kept, no temporary.
TEST(BuildIndexes, ShortWriteAbandonsTheBuild) {
  struct Case {
    const char* name;
    int failing_write;  // 1: the first field's only write, 2: the second field's
    bool fail_sync;
    const char* failing_create;  // the temporary file that cannot be created, or ""
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"second field", 2, false, "", {"MOVIIDX1.VLD"}},
      {"first field", 1, false, "", {"MOVIIDX4.VLD"}},
      {"sync", 0, true, "", {"MOVIIDX4.VLD"}},
      {"second field not created", 0, false, ".MOVIIDX4.VLD.tmp", {"MOVIIDX1.VLD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexFixture f(kMovies);
    f.add_data_file(0, movies_titled("X"));
    f.dir.write("MOVIIDX4.VLD", "100\r\nOLDER\r\n");
    mark(f.session, 1);
    mark(f.session, 4);
    mark(f.session, 7);
    if (c.failing_write > 0) f.files.fail_write(c.failing_write, true);
    if (c.fail_sync) f.files.fail_sync(EIO);
    if (*c.failing_create) f.files.fail_open(c.failing_create);
    build_chosen_indexes(f.session);
    EXPECT_EQ(other_files(f.dir), c.left);
    EXPECT_EQ(count_of(f.console.screen, sj("\nディスクへ書き込めません、処理を中止します.\n")), 1u);
    EXPECT_EQ(count_of(u8(f.console.screen), "項目( 7)"), 0u);  // later fields not begun
  }
}

// The count says three data files but only two exist: no message, no index of the field,
// and an older index of it removed.
TEST(BuildIndexes, RunningOutOfDataFilesLeavesNoIndex) {
  IndexFixture f(kPlaces);
  f.add_data_file(0, {});
  f.add_data_file(99, {});
  f.session.record_count[kPlaces] = 300;
  f.dir.write("TAMBIDX1.VLD", "300\r\n");
  mark(f.session, 1);
  build_chosen_indexes(f.session);
  EXPECT_EQ(other_files(f.dir), std::vector<std::string>{});
  EXPECT_EQ(f.console.screen.find(sj("ディスク")), std::string::npos);
}

// Damaged or unreadable data: a file that cannot be opened gives 100 empty lines, a slot
// offset of -1 or beyond the file an empty line, a record longer than the 50000-byte
// window its first 50000 bytes; the records behind them are indexed as usual.
TEST(BuildIndexes, DamagedDataFilesGiveEmptyLines) {
  IndexFixture f(kCooking);
  std::vector<std::string> records;
  records.push_back(record_text({"BIG", "C", "ID", std::string(60000, 'x')}));
  for (int r = 1; r < 100; ++r) records.push_back(record_text({"D" + std::to_string(r), "C", "ID"}));
  std::string file = data_file_bytes(records);
  file.replace(8, 8, "       0");         // slot 1: offset -1
  file.replace(16, 8, " 9999999");        // slot 2: beyond the end of the file
  f.dir.write(data_name("COOK", 0), file);
  f.session.record_count[kCooking] = 200;
  f.dir.write(data_name("COOK", 1), data_file_bytes({record_text({"E0"})}));
  f.files.fail_open(data_name("COOK", 1));
  mark(f.session, 1);
  build_chosen_indexes(f.session);

  std::string want = "200\r\nBIG\r\n\r\n\r\n";
  for (int r = 3; r < 100; ++r) want += "D" + std::to_string(r) + "\r\n";
  for (int r = 0; r < 100; ++r) want += "\r\n";
  EXPECT_EQ(f.dir.read("COOKIDX1.VLD"), want);
}

// A data file of several windows: every record's line is found, whichever window it
// falls in.
TEST(BuildIndexes, RecordsAcrossWindows) {
  IndexFixture f(kTrivia);
  std::vector<std::string> records;
  for (int r = 0; r < 100; ++r) {
    records.push_back(record_text({"T" + std::to_string(r), "C", "ID", std::string(1700 + 37 * r, 'b')}));
  }
  f.add_data_file(0, records);
  // File 1: record 1 starts 5 bytes before the end of the first window, so the window
  // holds only the start of its first line.
  std::vector<std::string> cut = {record_text({"T0", "C", "ID", ""})};
  cut[0] = record_text({"T0", "C", "ID", std::string(49995 - 1000 - cut[0].size(), 'b')});
  cut.push_back(record_text({"LONGTITLE1", "C", "ID"}));
  f.add_data_file(1, cut);
  ASSERT_EQ(data_file_bytes(cut).find("LONGTITLE1"), 49995u);
  mark(f.session, 1);
  build_chosen_indexes(f.session);
  std::string want = "200\r\n";
  for (int r = 0; r < 100; ++r) want += "T" + std::to_string(r) + "\r\n";
  want += "T0\r\nLONGTITLE1\r\n";
  for (int r = 2; r < 100; ++r) want += "\r\n";
  EXPECT_EQ(f.dir.read("ZATUIDX1.VLD"), want);
}

}  // namespace
}  // namespace veldor::testing
