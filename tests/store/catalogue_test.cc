#include "store/catalogue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "session/session.h"
#include "session/shell_fixture.h"

namespace veldor::testing {
namespace {

using CatalogueTest = ShellTest;

TEST(CountDataFile, FifthCharacterDigitAndPrefix) {
  struct Case {
    std::vector<std::string> names;
    uint16_t want[kDatabaseCount + 1];
  };
  const Case cases[] = {
      {{"MOVI0000.VLD", "MOVI0001.VLD", "MOVIMEMO.VLD", "MOVIIDX1.VLD", "ZATU0000.VLD"},
       {0, 200, 0, 0, 0, 0, 100}},
      {{"movi0000.vld", "Zatu0007.Vld", "book0099.vld"}, {0, 100, 0, 100, 0, 0, 100}},
      {{"MUSI0000.VLD", "MUS_0000.VLD", "MUS_IDX2.VLD"}, {0, 0, 100, 0, 0, 0, 0}},
      {{"TAMB12.VLD", "COOK", "COO", "", "XMOVI1.VLD"}, {0, 0, 0, 0, 100, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names[0]);
    uint16_t counts[kDatabaseCount + 1] = {};
    for (const std::string& name : c.names) count_data_file(name, counts);
    for (int id = 0; id <= kDatabaseCount; ++id) EXPECT_EQ(counts[id], c.want[id]) << id;
  }
}

TEST_F(CatalogueTest, ScanCountsRegularDataFilesOfTheDirectory) {
  for (const char* name : {"MOVI0000.VLD", "movi0001.vld", "MOVIMEMO.VLD", "MUS_0000.txt",
                           ".MOVI0005.VLD", "ZATU0000.VLD"}) {
    dir_.write(name, "");
  }
  ASSERT_EQ(mkdir((dir_.path() + "MOVI0003.VLD").c_str(), 0755), 0);
  s().record_count[kBooks] = 500;  // stale values are cleared
  s().data_dir = dir_.path();
  scan_databases(s().files, s().data_dir, s().record_count);
  const uint16_t want[kDatabaseCount + 1] = {0, 200, 0, 0, 0, 0, 100};
  for (int id = 1; id <= kDatabaseCount; ++id) EXPECT_EQ(s().record_count[id], want[id]) << id;

  s().data_dir = dir_.path() + "missing/";
  scan_databases(s().files, s().data_dir, s().record_count);
  for (int id = 1; id <= kDatabaseCount; ++id) EXPECT_EQ(s().record_count[id], 0) << id;
}

}  // namespace
}  // namespace veldor::testing
