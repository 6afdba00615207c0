// Staleness check: index files whose stored count differs from the record count are
// marked, one question is asked, and Y (or Return) rebuilds exactly those.
#include "index/index_check.h"

#include <gtest/gtest.h>

#include <cstring>

#include "index/index_file.h"
#include "index/index_fixture.h"
#include "support/sjis.h"

namespace veldor::testing {
namespace {

std::vector<std::string> three_files(IndexFixture& f) {
  std::vector<std::string> records;
  for (int r = 0; r < 100; ++r) records.push_back(record_text({"M" + std::to_string(r)}));
  for (int n : {0, 1, 3}) f.add_data_file(n, records);
  return records;
}

TEST(CheckIndexes, StaleFilesAskOnceAndRebuildOnYes) {
  struct Case {
    const char* name;
    const char* keys;
    size_t questions;
    bool rebuilt;
  };
  const Case cases[] = {
      {"no", "N\r", 1, false},
      {"yes", "y\r", 1, true},
      {"return means yes", "\r", 1, true},
      {"wrong answers ask again", "X\r5\rn\r", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexFixture f(kMovies, c.keys);
    three_files(f);
    f.dir.write("MOVIIDX1.VLD", "200\r\nOLD\r\n");  // stale
    f.dir.write("MOVIIDX7.VLD", "300\r\nKEPT\r\n");  // current
    f.dir.write("MOVIIDXC.VLD", "");                 // no digits: stale
    strcpy(f.session.form.slots[15], "keyword");
    strcpy(f.session.form.slots[2], "criterion");
    check_indexes(f.session);

    EXPECT_EQ(count_of(u8(f.console.screen), "インデックスを更新します. よろしいですか(Y,N)="),
              c.questions);
    EXPECT_TRUE(f.session.capture.pending.find(sj("インデックス")) == std::string::npos);
    EXPECT_EQ(f.session.index_checked[kMovies], 1);
    EXPECT_EQ(f.console.keys_left(), 0u);
    EXPECT_EQ(f.dir.read("MOVIIDX7.VLD"), "300\r\nKEPT\r\n");
    EXPECT_EQ(f.dir.read("MOVIIDX1.VLD").substr(0, 9), c.rebuilt ? "300\r\nM0\r\n" : "200\r\nOLD\r");
    EXPECT_EQ(f.dir.read("MOVIIDXC.VLD").substr(0, 5), c.rebuilt ? "300\r\n" : "");
    // The form entries and the keyword are cleared; only the stale fields carry the mark.
    for (int slot = 0; slot < 16; ++slot) {
      const bool stale = slot == 0 || slot == 11;
      EXPECT_EQ(u8(f.session.form.slots[slot]), stale ? "○" : "") << slot;
    }
  }
}

// Nothing stale (or nothing there): no question, no key read, the check is still done.
TEST(CheckIndexes, CurrentOrMissingIndexesAskNothing) {
  IndexFixture f(kBooks);
  f.add_data_file(0, {});
  f.dir.write("BOOKIDX1.VLD", "100\r\n");
  f.dir.write("BOOKIDX2.VLD", "100");  // no line end
  f.dir.write("bookidx3.vld", " 100\r\n");
  f.files.fail_open("BOOKIDX4.VLD");
  f.dir.write("BOOKIDX4.VLD", "7\r\n");  // stale, but cannot be opened
  f.dir.write("BOOKIDXD.VLD", "7\r\n");  // field 13 is beyond the books' fields
  check_indexes(f.session);
  EXPECT_EQ(f.console.reads, 0);
  EXPECT_EQ(f.console.screen, "");
  EXPECT_EQ(f.session.index_checked[kBooks], 1);
}

}  // namespace
}  // namespace veldor::testing
