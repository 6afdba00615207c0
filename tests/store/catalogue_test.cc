/*
 * Checks how file names turn into record counts per database: count_data_file adds 100 to a
 * database's count for each name that fits, and scan_databases does this for a directory. A small
 * table pins the name rule, then a plain restatement of it is compared on 40000 random names.
 * Last, a real directory shows what the scan adds: it clears old counts and passes over
 * directories and foreign extensions.
 */
#include "store/catalogue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <random>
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
    // Indexed by database id; ids start at 1, so slot 0 must stay 0.
    uint16_t want[kDatabaseCount + 1];
  };
  // XMOVI1.VLD holds MOVI, yet its fifth byte is I, so it adds nothing. TAMB12.VLD adds 100 with
  // only two digits, as just the fifth byte has to be one.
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

// The rule on random names of the bytes it looks at (the prefixes' letters in both cases,
// digits, the dot, the extension's letters): a name counts for each database whose prefix
// its upper-cased form holds anywhere, when its fifth byte is a digit.
TEST(CountDataFile, AsTheRuleOnRandomNames) {
  static const char kBytes[] = "MOVIUS_BKTAZCmoviusbktazc0123456789.VLDvld";
  std::mt19937 random(3);
  // Both bounds are inclusive: sizeof counts the closing zero byte, so the last usable byte is at
  // sizeof - 2. The least length of 4 keeps name.size() - 4 below from wrapping.
  std::uniform_int_distribution<std::size_t> byte(0, sizeof kBytes - 2), length(4, 14);
  int counted = 0;
  for (int i = 0; i < 40000; ++i) {
    std::string name(length(random), ' ');
    for (char& c : name) c = kBytes[byte(random)];
    std::string prefix = kDatabaseTable[1 + i % kDatabaseCount].prefix;
    if (i % 5 == 0) for (char& c : prefix) c = static_cast<char>(std::tolower(c));
    if (i % 2 == 0 && name.size() >= 12) {  // the usual shape, mostly with a prefix first
      name.resize(12);
      if (i % 3 != 0) name.replace(0, 4, prefix);
      for (std::size_t k = 4; k < 8; ++k) name[k] = static_cast<char>('0' + k);
      name.replace(8, 4, i % 4 == 0 ? ".VLD" : ".vld");
    } else if (i % 3 != 0) {  // a prefix anywhere
      const std::size_t at = std::uniform_int_distribution<std::size_t>(0, name.size() - 4)(random);
      name.replace(at, 4, prefix);
    }
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    uint16_t want[kDatabaseCount + 1] = {};
    // No break after a match: a name holding two prefixes counts for both databases.
    for (int id = 1; id <= kDatabaseCount; ++id) {
      if (name.size() >= 5 && name[4] >= '0' && name[4] <= '9' &&
          upper.find(kDatabaseTable[id].prefix) != std::string::npos) {
        want[id] = kRecordsPerFile;
        ++counted;
      }
    }
    uint16_t got[kDatabaseCount + 1] = {};
    count_data_file(name, got);
    for (int id = 0; id <= kDatabaseCount; ++id) ASSERT_EQ(got[id], want[id]) << name << " " << id;
  }
  EXPECT_GT(counted, 3000);
}

TEST_F(CatalogueTest, ScanCountsRegularDataFilesOfTheDirectory) {
  // MUS_0000.txt fits the rule of count_data_file, so the scan itself has to reject it by its
  // extension.
  for (const char* name : {"MOVI0000.VLD", "movi0001.vld", "MOVIMEMO.VLD", "MUS_0000.txt",
                           ".MOVI0005.VLD", "ZATU0000.VLD"}) {
    dir_.write(name, "");
  }
  // A directory with a fitting name: counted, it would make the movies 300 instead of 200.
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
