/*
 * Checks a file layer that forwards to real POSIX files in a temporary directory while counting
 * calls and failing chosen ones. One test arms a short write and compares the reported results
 * with the stored bytes; the other refuses opens by name and fails a directory sync.
 */
#include "support/faulty_files.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace veldor {
namespace {

using testing::FaultyFiles;
using testing::TempDir;

TEST(FaultyFiles, FailsTheNthWriteShort) {
  struct Case {
    // Counted from 1 at the arming call; 0 fails no write.
    int nth;
    // Decides the writes after the short one: with nth 2, false gives 4, 2, 4, 4 and true gives 4,
    // 2, 0, 0.
    bool stays_full;
    std::vector<ssize_t> bytes;  // of four writes of 4 bytes each
    const char* stored;
  };
  const Case cases[] = {
      {0, false, {4, 4, 4, 4}, "aaaabbbbccccdddd"},
      {2, false, {4, 2, 4, 4}, "aaaabbccccdddd"},
      {2, true, {4, 2, 0, 0}, "aaaabb"},
      {1, true, {2, 0, 0, 0}, "aa"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto posix = make_posix_files();
    FaultyFiles files(*posix);
    Handle h = files.create_exclusive(dir.path() + "OUT");
    ASSERT_NE(h, kNoHandle);
    EXPECT_EQ(files.write(h, "xx", 2).bytes, 2);  // before arming: counted, not failed
    files.fail_write(c.nth, c.stays_full);
    std::string stored;
    const char* chunks[] = {"aaaa", "bbbb", "cccc", "dddd"};
    for (int i = 0; i < 4; ++i) {
      IoResult r = files.write(h, chunks[i], 4);
      EXPECT_EQ(r.bytes, c.bytes[i]) << c.nth << " write " << i;
      // The short write reports ENOSPC together with its 2 stored bytes.
      EXPECT_EQ(r.error, r.bytes == 4 ? 0 : ENOSPC) << c.nth << " write " << i;
    }
    files.close(h);
    EXPECT_EQ(dir.read("OUT"), std::string("xx") + c.stored) << c.nth;
    // One write before arming plus four after, failed ones included.
    EXPECT_EQ(files.writes, 5);
    EXPECT_EQ(files.opens, 1);
  }
}

TEST(FaultyFiles, FailsChosenOpensAndCountsReads) {
  TempDir dir;
  dir.write("MOVI0001.VLD", "abc");
  dir.write("MOVI0002.VLD", "def");
  auto posix = make_posix_files();
  FaultyFiles files(*posix);
  files.fail_open("0002.VLD");
  EXPECT_EQ(files.open_read(dir.path() + "MOVI0002.VLD"), kNoHandle);
  EXPECT_EQ(files.open_read_write(dir.path() + "MOVI0002.VLD"), kNoHandle);
  Handle h = files.open_read(dir.path() + "MOVI0001.VLD");
  ASSERT_NE(h, kNoHandle);
  char buf[3];
  EXPECT_EQ(files.read_at(h, buf, 3, 0).bytes, 3);
  EXPECT_EQ(files.read_at(h, buf, 3, 3).bytes, 0);
  files.close(h);
  // Both refused opens count too.
  EXPECT_EQ(files.opens, 3);
  // The read at end of file counts although it returns 0 bytes.
  EXPECT_EQ(files.reads, 2);
  files.fail_sync(EIO);
  EXPECT_EQ(files.sync_dir(dir.path()), EIO);
}

}  // namespace
}  // namespace veldor
