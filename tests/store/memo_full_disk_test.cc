// A full disk at every write of a run of memo saves, one run per write: the message is
// shown, the program carries on, the memos saved before stay readable, and the directory
// never names a block that is not in the file whole.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "browse/reader.h"
#include "session/session.h"
#include "store/memo.h"
#include "support/faulty_files.h"
#include "support/scripted_console.h"
#include "support/sjis.h"
#include "support/temp_dir.h"

namespace veldor {
namespace {

using testing::FaultyFiles;
using testing::ScriptedConsole;
using testing::TempDir;

struct Save {
  int file;
  int slot;
  const char* text;
};

// New blocks for three data files, rewrites of existing blocks, a full-length memo.
const Save kSaves[] = {
    {0, 1, "first"},  {0, 2, "second"}, {3, 0, "third"},
    {0, 1, "fourth"}, {7, 99, "fifth"},
    {3, 57, "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM"},  // 58 bytes
};

using Memos = std::map<std::pair<int, int>, std::string>;  // (data file, slot) -> memo

// The memos a fresh program reads from the directory, for the data files of kSaves.
Memos read_back(const TempDir& dir) {
  ScriptedConsole console;
  std::unique_ptr<Files> files = make_posix_files();
  Session s(console, *files);
  s.database_id = kMovies;
  s.data_dir = dir.path();
  load_memo_directory(s.memo, s.files, memo_file_path(s.database_files()));
  Memos memos;
  for (int f : {0, 3, 7}) {
    load_memo_block(s.memo, s.files, f);
    for (int r = 0; r < 100; ++r) {
      if (!s.memo.text(r).empty()) memos[{f, r}] = s.memo.text(r);
    }
  }
  return memos;
}

// The file is a whole directory and whole blocks (or empty, or not there at all), and
// every directory entry that is set names a block lying whole inside it.
void expect_blocks_whole(const TempDir& dir) {
  if (!dir.exists("MOVIMEMO.VLD")) return;
  const std::string file = dir.read("MOVIMEMO.VLD");
  if (file.empty()) return;
  ASSERT_GE(file.size(), kMemoDirectorySize) << "directory cut short";
  EXPECT_EQ((file.size() - kMemoDirectorySize) % kMemoBlockSize, 0u) << "ends inside a block";
  int16_t directory[kMemoDirectoryEntries];
  decode_memo_directory(reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                        directory);
  for (int f = 0; f < kMemoDirectoryEntries; ++f) {
    if (directory[f] < 0) continue;
    EXPECT_LE(kMemoDirectorySize + kMemoBlockSize * (directory[f] + 1), file.size())
        << "data file " << f << " names block " << directory[f];
  }
}

// Runs kSaves in one session; returns the writes they made. `fault` (0: none) is the write
// that fails. Checks after every save what a fresh program would read.
int run_saves(int fault, bool stays_full, int* withdrawn) {
  TempDir dir;
  std::unique_ptr<Files> posix = make_posix_files();
  FaultyFiles files(*posix);
  ScriptedConsole console(std::string(64, 'k'));
  Session s(console, files);
  s.database_id = kMovies;
  s.data_dir = dir.path();
  load_memo_directory(s.memo, s.files, memo_file_path(s.database_files()));
  if (fault > 0) files.fail_write(fault, stays_full);

  const std::string message = testing::sj("\nディスクへ書き込めません.\n");
  Memos saved;  // memos whose save succeeded and that nothing withdrew
  for (const Save& save : kSaves) {
    SCOPED_TRACE(::testing::Message() << "saving " << save.text);
    const int failed_before = files.failed_writes;
    console.screen.clear();
    load_memo_block(s.memo, s.files, save.file);
    std::strcpy(s.memo.entry(save.slot), save.text);
    s.memo.edited_slot = save.slot;
    save_memo(s);
    const bool failed = files.failed_writes > failed_before;
    EXPECT_EQ(console.screen, failed ? message : "");
    if (!failed) saved[{save.file, save.slot}] = save.text;

    expect_blocks_whole(dir);
    const Memos on_disk = read_back(dir);
    // A failed save leaves its data file's memos as they were, or as the save meant them
    // (the write that failed came after the last one that mattered). Only when the disk
    // stays full, so that the old bytes cannot be put back either, may it withdraw the
    // block and with it the data file's memos. Nothing else may differ.
    if (failed) {
      Memos kept;
      for (const auto& [key, text] : on_disk) {
        if (key.first == save.file) kept[key] = text;
      }
      const auto edited = on_disk.find({save.file, save.slot});
      if (edited != on_disk.end() && edited->second == save.text) saved[edited->first] = save.text;
      if (kept.empty()) {
        for (auto it = saved.begin(); it != saved.end();) {
          if (it->first.first == save.file) {
            EXPECT_TRUE(stays_full) << "memo lost: " << it->second;
            ++*withdrawn;
            it = saved.erase(it);
          } else {
            ++it;
          }
        }
      }
    }
    const Memos& expected = saved;
    EXPECT_EQ(on_disk, expected);
  }
  return files.writes;
}

TEST(MemoFullDisk, EveryWriteOfASeriesOfSavesFailsInTurn) {
  int withdrawn = 0;
  const int writes = run_saves(0, false, &withdrawn);
  ASSERT_GT(writes, static_cast<int>(std::size(kSaves)));
  int runs = 0;
  for (bool stays_full : {false, true}) {
    for (int fault = 1; fault <= writes; ++fault) {
      SCOPED_TRACE(::testing::Message() << "write " << fault
                                         << (stays_full ? ", disk stays full" : ""));
      run_saves(fault, stays_full, &withdrawn);
      ++runs;
    }
  }
  std::printf("memo saves: %d write points failed, %d runs, %d saved memos withdrawn with "
              "their block (disk staying full)\n", writes, runs, withdrawn);
}

}  // namespace
}  // namespace veldor
