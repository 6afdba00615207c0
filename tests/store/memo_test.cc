#include "store/memo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "browse/reader.h"
#include "session/session.h"
#include "support/data_builder.h"
#include "support/faulty_files.h"
#include "support/scripted_console.h"
#include "support/sjis.h"
#include "support/temp_dir.h"

namespace veldor {
namespace {

using testing::FaultyFiles;
using testing::ScriptedConsole;
using testing::TempDir;

constexpr char kMemoFile[] = "MOVIMEMO.VLD";

// Directory bytes with the given entries set and every other entry -1.
std::string directory_bytes(std::initializer_list<std::pair<int, int>> entries) {
  int16_t directory[kMemoDirectoryEntries];
  for (int16_t& e : directory) e = -1;
  for (auto [f, block] : entries) directory[f] = static_cast<int16_t>(block);
  unsigned char bytes[kMemoDirectorySize];
  encode_memo_directory(directory, bytes);
  return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

std::string block_with(int slot, const std::string& text) {
  std::string block(kMemoBlockSize, '\0');
  block.replace(slot * kMemoEntrySize, text.size(), text);
  return block;
}

int16_t entry_on_disk(const std::string& file, int f) {
  return static_cast<int16_t>(static_cast<unsigned char>(file[2 * f]) |
                              (static_cast<unsigned char>(file[2 * f + 1]) << 8));
}

class MemoTest : public ::testing::Test {
 protected:
  MemoTest() : files(make_posix_files()), s(console, *files) { use(s); }

  void use(Session& session) {
    session.database_id = kMovies;
    session.data_dir = dir.path();
    load_memo_directory(session.memo, session.files, memo_file_path(session.database_files()));
  }

  // What the reader does for W: edit one entry of the loaded block, then save.
  void write_memo(Session& session, int f, int slot, const std::string& text) {
    load_memo_block(session.memo, session.files, f);
    std::strcpy(session.memo.entry(slot), text.c_str());
    session.memo.edited_slot = slot;
    save_memo(session);
  }

  TempDir dir;
  ScriptedConsole console;
  std::unique_ptr<Files> files;
  Session s;
};

TEST_F(MemoTest, FirstMemosCreateDirectoryAndBlocksInOrder) {
  write_memo(s, 0, 3, "ABC");
  std::string file = dir.read(kMemoFile);
  ASSERT_EQ(file.size(), 7000u);
  EXPECT_EQ(file.substr(0, 1000), directory_bytes({{0, 0}}));
  EXPECT_EQ(file.substr(1000), block_with(3, "ABC"));

  // A second data file gets block 1 behind block 0.
  write_memo(s, 1, 99, "XY");
  file = dir.read(kMemoFile);
  ASSERT_EQ(file.size(), 13000u);
  EXPECT_EQ(file.substr(0, 1000), directory_bytes({{0, 0}, {1, 1}}));
  EXPECT_EQ(file.substr(7000), block_with(99, "XY"));

  // Rewriting a memo of data file 0 touches its block only.
  const std::string before = dir.read(kMemoFile);
  write_memo(s, 0, 3, "DEFG");
  file = dir.read(kMemoFile);
  ASSERT_EQ(file.size(), before.size());
  EXPECT_EQ(file.substr(0, 1000), before.substr(0, 1000));
  EXPECT_EQ(file.substr(1000, 6000), block_with(3, "DEFG"));
  EXPECT_EQ(file.substr(7000), before.substr(7000));
  EXPECT_EQ(console.screen, "");
}

// The save that creates the memo file flushes the data directory too, so that the file's
// name survives a power cut with its memo; saves into the file after it have no name to
// flush.
TEST_F(MemoTest, TheSaveThatCreatesTheFileFlushesItsName) {
  FaultyFiles faulty(*files);
  Session t(console, faulty);
  use(t);
  write_memo(t, 0, 3, "ABC");
  EXPECT_EQ(faulty.dir_syncs, std::vector<std::string>{dir.path()});
  write_memo(t, 1, 4, "DEF");
  write_memo(t, 0, 3, "GHI");
  EXPECT_EQ(faulty.dir_syncs, std::vector<std::string>{dir.path()});
  EXPECT_EQ(console.screen, "");
}

TEST_F(MemoTest, SavedMemosLoadAgainAndFullMemoKeepsItsTerminator) {
  const std::string full(kMemoMaxText, 'M');
  write_memo(s, 7, 0, full);
  write_memo(s, 7, 1, "short");

  ScriptedConsole other_console;
  Session other(other_console, *files);
  use(other);
  load_memo_block(other.memo, other.files, 7);
  EXPECT_EQ(std::string(other.memo.entry(0)), full);
  EXPECT_EQ(std::string(other.memo.entry(1)), "short");
  EXPECT_EQ(other.memo.entry(2)[0], '\0');
  EXPECT_EQ(dir.read(kMemoFile)[1000 + kMemoMaxText], '\0');

  load_memo_block(other.memo, other.files, 8);  // no block: every memo empty
  for (int r = 0; r < 100; ++r) ASSERT_EQ(other.memo.entry(r)[0], '\0') << r;
}

TEST_F(MemoTest, TwoSessionsSavingTheSameBlockLoseNeitherMemo) {
  ScriptedConsole other_console;
  Session other(other_console, *files);
  use(other);
  // Both have the block loaded (empty) before either saves.
  load_memo_block(s.memo, s.files, 2);
  load_memo_block(other.memo, other.files, 2);
  write_memo(s, 2, 10, "first");
  write_memo(other, 2, 20, "second");

  const std::string file = dir.read(kMemoFile);
  ASSERT_EQ(file.size(), 7000u);  // one block, assigned once
  EXPECT_EQ(file.substr(1000 + 10 * kMemoEntrySize, 6), std::string("first", 6));
  EXPECT_EQ(file.substr(1000 + 20 * kMemoEntrySize, 7), std::string("second", 7));
  EXPECT_EQ(std::string(other.memo.entry(10)), "first");  // the save brought it in
}

TEST_F(MemoTest, DirectoryReadsMissingShortAndDamagedFiles) {
  struct Case {
    const char* name;
    std::string file;  // memo file bytes; empty: no file
    int f;
    const char* want_memo;
  };
  const std::string memo_block = block_with(4, "memo");
  const std::string good = directory_bytes({{0, 0}}) + memo_block;
  const Case cases[] = {
      {"no file", "", 0, ""},
      {"block present", good, 0, "memo"},
      {"short directory: entry 0 read, the rest -1", good.substr(0, 3), 1, ""},
      {"negative entry", directory_bytes({{0, -7}}) + memo_block, 0, ""},
      {"entry beyond the file", directory_bytes({{0, 9}}) + memo_block, 0, ""},
      {"short block", directory_bytes({{0, 0}}) + memo_block.substr(0, 250), 0, "memo"},
      {"entry without a zero byte: its first 58 bytes",
       directory_bytes({{0, 0}}) + std::string(kMemoBlockSize, 'Z'), 0,
       "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir fresh;
    if (!c.file.empty()) fresh.write(kMemoFile, c.file);
    ScriptedConsole con;
    Session t(con, *files);
    t.database_id = kMovies;
    t.data_dir = fresh.path();
    load_memo_directory(t.memo, t.files, memo_file_path(t.database_files()));
    if (c.file.empty()) {
      for (int16_t e : t.memo.directory) ASSERT_EQ(e, -1);
    }
    load_memo_block(t.memo, t.files, c.f);
    EXPECT_EQ(t.memo.text(4), c.want_memo);
    char copied[kMemoMaxText + 1];
    t.memo.copy_text(4, copied);
    EXPECT_EQ(std::string(copied), c.want_memo);
    for (int r = 0; r < 100; ++r) {
      if (r != 4) {
        ASSERT_EQ(t.memo.entry(r)[0], c.file.find('Z') == std::string::npos ? '\0' : 'Z');
      }
    }
  }
}

TEST_F(MemoTest, SaveReplacesDamagedEntriesAndNeverWritesThroughThem) {
  struct Case {
    const char* name;
    std::string file;
    size_t want_size;
    int want_block;
  };
  const std::string block0 = block_with(0, "zero");
  // A new block gets the largest of all 500 entries plus 1, also when that entry names a
  // block at or past the end of the file: no two data files ever share a block number.
  const Case cases[] = {
      {"own entry beyond the file", directory_bytes({{0, 9}, {1, 0}}) + block0, 67000, 10},
      {"negative entry", directory_bytes({{0, -7}, {1, 0}}) + block0, 13000, 1},
      {"another entry past the end", directory_bytes({{1, 0}}), 13000, 1},
      {"an entry beyond data file 99", directory_bytes({{250, 2}, {1, 0}}) + block0, 25000, 3},
      // A directory cut short reads -1 behind its end and is written whole first.
      {"short directory", directory_bytes({{1, 5}}).substr(0, 10), 43000, 6},
      // An entry the read delivers only in part is -1, not half a number.
      {"directory cut inside an entry", directory_bytes({{1, 5}}).substr(0, 3), 7000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir fresh;
    fresh.write(kMemoFile, c.file);
    ScriptedConsole con;
    Session t(con, *files);
    t.database_id = kMovies;
    t.data_dir = fresh.path();
    load_memo_directory(t.memo, t.files, memo_file_path(t.database_files()));
    write_memo(t, 0, 2, "new");
    const std::string file = fresh.read(kMemoFile);
    ASSERT_EQ(file.size(), c.want_size);
    EXPECT_EQ(entry_on_disk(file, 0), c.want_block);
    EXPECT_EQ(file.substr(1000 + 6000 * c.want_block), block_with(2, "new"));
    EXPECT_EQ(entry_on_disk(file, 2), -1);
    EXPECT_EQ(con.screen, "");
  }
}

// Loading keeps every stored byte: entries without a zero byte, and bytes behind an
// entry's zero byte. A save writes the file back as it was with only the edited entry put
// in; an edit that leaves the memo as shown leaves its entry as stored.
TEST_F(MemoTest, SavesChangeNoBytesButTheEditedEntry) {
  std::string block0, block1;
  for (int r = 0; r < 100; ++r) {
    const char c = static_cast<char>('A' + r % 26);
    std::string entry(kMemoEntrySize, c);  // no zero byte at all
    if (r % 3 == 1) entry[5] = '\0';       // a short memo, stale bytes behind it
    if (r % 3 == 2) entry[kMemoMaxText] = '\0';
    block0 += entry;
    block1 += std::string(kMemoEntrySize, static_cast<char>(0x80 + r));
  }
  int16_t directory[kMemoDirectoryEntries];
  for (int i = 0; i < kMemoDirectoryEntries; ++i) directory[i] = static_cast<int16_t>(-1 - i % 7);
  directory[0] = 1;
  directory[4] = 0;
  unsigned char directory_file[kMemoDirectorySize];
  encode_memo_directory(directory, directory_file);
  const std::string original =
      std::string(reinterpret_cast<char*>(directory_file), sizeof directory_file) + block1 +
      block0 + "tail";
  dir.write(kMemoFile, original);

  ScriptedConsole con;
  Session t(con, *files);
  use(t);
  load_memo_block(t.memo, t.files, 4);
  EXPECT_EQ(std::string(t.memo.block, kMemoBlockSize), block1);
  load_memo_block(t.memo, t.files, 0);
  EXPECT_EQ(std::string(t.memo.block, kMemoBlockSize), block0);  // nothing changed in memory
  unsigned char loaded_directory[kMemoDirectorySize];
  encode_memo_directory(t.memo.directory, loaded_directory);
  EXPECT_EQ(std::memcmp(loaded_directory, directory_file, sizeof directory_file), 0);
  EXPECT_EQ(t.memo.text(0), std::string(kMemoMaxText, 'A'));
  EXPECT_EQ(t.memo.text(1), "BBBBB");
  EXPECT_EQ(t.memo.text(2), std::string(kMemoMaxText, 'C'));

  struct Edit {
    const char* name;
    int slot;
    std::string text;
    bool changes;  // the edited entry differs from its stored bytes afterwards
  };
  const Edit edits[] = {
      {"unchanged memo without a zero byte", 3, std::string(kMemoMaxText, 'D'), false},
      {"unchanged short memo", 4, "EEEEE", false},
      {"new text", 6, "new", true},
      {"new text of 58 bytes", 7, std::string(kMemoMaxText, 'z'), true},
  };
  std::string want = original;
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    (void)t.memo.put_edited(e.slot, e.text);
    t.memo.edited_slot = e.slot;
    save_memo(t);
    EXPECT_EQ(con.screen, "");
    const size_t at = kMemoDirectorySize + kMemoBlockSize + e.slot * kMemoEntrySize;
    const std::string file = dir.read(kMemoFile);
    ASSERT_EQ(file.size(), original.size());
    if (e.changes) {
      EXPECT_EQ(file.substr(at, e.text.size() + 1), e.text + std::string(1, '\0'));
      // the entry's bytes behind its new zero byte stay as they were
      EXPECT_EQ(file.substr(at + e.text.size() + 1, kMemoEntrySize - e.text.size() - 1),
                want.substr(at + e.text.size() + 1, kMemoEntrySize - e.text.size() - 1));
      want.replace(at, kMemoEntrySize, file.substr(at, kMemoEntrySize));
    }
    EXPECT_EQ(file, want);
    EXPECT_EQ(t.memo.text(e.slot), e.text);
  }
}

TEST_F(MemoTest, LoadingTheLoadedBlockReadsNothing) {
  write_memo(s, 0, 0, "x");
  FaultyFiles counting(*files);
  ScriptedConsole con;
  Session t(con, counting);
  use(t);
  load_memo_block(t.memo, t.files, 0);
  const int reads = counting.reads;
  load_memo_block(t.memo, t.files, 0);
  EXPECT_EQ(counting.reads, reads);
}

// A short block write: the message and one key. A new block's entry is withdrawn and the
// file goes back to its earlier length (a file this save created stays, empty); an existing
// block gets its old bytes back and stays named, so the memos saved in it before are not
// lost.
TEST_F(MemoTest, ShortBlockWriteShowsMessageAndLosesNoSavedMemo) {
  struct Case {
    const char* name;
    bool existing;  // data file 0 already has block 0
    int failing_write;
    int16_t want_entry;  // data file 0's directory entry afterwards, in memory and on disk
  };
  // New file: directory, block, directory. Existing block: only the block is written.
  const Case cases[] = {{"new file, block write", false, 2, -1},
                        {"new file, directory write", false, 1, -1},
                        {"existing block", true, 1, 0},
                        {"new block behind existing ones", true, 2, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir fresh;
    const std::string old_block = block_with(1, "old");
    const std::string old_file =
        directory_bytes({{0, 0}, {5, 1}}) + old_block + block_with(2, "five");
    if (c.existing) fresh.write(kMemoFile, old_file);
    const int f = c.failing_write == 2 && c.existing ? 3 : 0;  // data file 3 has no block
    FaultyFiles faulty(*files);
    ScriptedConsole con("k");
    Session t(con, faulty);
    t.database_id = kMovies;
    t.data_dir = fresh.path();
    load_memo_directory(t.memo, t.files, memo_file_path(t.database_files()));
    load_memo_block(t.memo, t.files, f);
    faulty.fail_write(c.failing_write);
    std::strcpy(t.memo.entry(1), "typed");
    t.memo.edited_slot = 1;
    save_memo(t);

    EXPECT_EQ(con.screen, testing::sj("\nディスクへ書き込めません.\n"));
    EXPECT_EQ(con.keys_left(), 0u);  // one key waited for
    EXPECT_EQ(t.memo.directory[f], f == 0 ? c.want_entry : -1);
    EXPECT_EQ(std::string(t.memo.entry(1)), "typed");  // kept in memory
    if (!c.existing) {
      EXPECT_EQ(fresh.read(kMemoFile), "");  // no memo in it, and still there for others
      continue;
    }
    const std::string file = fresh.read(kMemoFile);
    EXPECT_EQ(file.size(), old_file.size());  // nothing of a half-written block behind
    EXPECT_EQ(entry_on_disk(file, 0), 0);
    EXPECT_EQ(entry_on_disk(file, 3), -1);
    EXPECT_EQ(entry_on_disk(file, 5), 1);  // other data files keep theirs
    EXPECT_EQ(file.substr(1000, 6000), old_block);  // the memo saved before is back
  }
}

// A rewrite of an existing block that fails, and whose old bytes cannot be put back
// either: the directory entry is withdrawn (on the disk too, as far as a write still
// lands), so nothing names a block that may be half written. The typed memo stays in memory.
TEST_F(MemoTest, FailedRewriteThatCannotBePutBackWithdrawsTheEntry) {
  struct Case {
    const char* name;
    bool disk_stays_full;  // else every write lands but no sync succeeds
    int16_t want_on_disk;  // data file 0's directory entry in the file afterwards
  };
  const Case cases[] = {
      {"disk full from the block write on", true, 0},  // the withdrawal cannot be written
      {"no sync succeeds", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir fresh;
    const std::string old_file = directory_bytes({{0, 0}, {5, 1}}) + block_with(1, "old") +
                                 block_with(2, "five");
    fresh.write(kMemoFile, old_file);
    FaultyFiles faulty(*files);
    ScriptedConsole con("k");
    Session t(con, faulty);
    t.database_id = kMovies;
    t.data_dir = fresh.path();
    load_memo_directory(t.memo, t.files, memo_file_path(t.database_files()));
    load_memo_block(t.memo, t.files, 0);
    if (c.disk_stays_full) {
      faulty.fail_write(1, true);
    } else {
      faulty.fail_sync(EIO);
    }
    std::strcpy(t.memo.entry(1), "typed");
    t.memo.edited_slot = 1;
    save_memo(t);

    EXPECT_EQ(con.screen, testing::sj("\nディスクへ書き込めません.\n"));
    EXPECT_EQ(t.memo.directory[0], -1);
    EXPECT_EQ(t.memo.directory[5], 1);
    EXPECT_EQ(std::string(t.memo.entry(1)), "typed");
    const std::string file = fresh.read(kMemoFile);
    EXPECT_EQ(entry_on_disk(file, 0), c.want_on_disk);
    EXPECT_EQ(entry_on_disk(file, 5), 1);
  }
}

// Between this save's open and its lock, the file it opened loses its name, and another
// program's save creates a new file of that name and fails there: this save finds its open
// file without its name, opens the name afresh, and its memo lands in the file there.
TEST_F(MemoTest, SaveIntoAFileRemovedMeanwhileOpensTheNameAgain) {
  ScriptedConsole other_console("k");
  FaultyFiles other_files(*files);
  Session other(other_console, other_files);
  use(other);
  load_memo_block(other.memo, other.files, 0);
  std::strcpy(other.memo.entry(1), "other");
  other.memo.edited_slot = 1;

  FaultyFiles faulty(*files);
  Session t(console, faulty);
  use(t);
  load_memo_block(t.memo, t.files, 0);
  std::strcpy(t.memo.entry(2), "mine");
  t.memo.edited_slot = 2;
  faulty.before_lock = [&] {
    ASSERT_TRUE(dir.exists(kMemoFile));
    std::remove((dir.path() + kMemoFile).c_str());
    other_files.fail_write(1, true);
    save_memo(other);
  };
  save_memo(t);

  EXPECT_EQ(other_console.screen, testing::sj("\nディスクへ書き込めません.\n"));
  EXPECT_EQ(console.screen, "");
  const std::string file = dir.read(kMemoFile);
  ASSERT_EQ(file.size(), 7000u);
  EXPECT_EQ(file.substr(1000), block_with(2, "mine"));
}

// A memo file that cannot be opened or locked for writing: the disk-full message and its
// key, nothing written anywhere, and the memo shown as the file holds it.
TEST_F(MemoTest, UnwritableFileSaysSoAndShowsTheMemoOnDisk) {
  const std::string on_disk = directory_bytes({{0, 0}}) + block_with(1, "disk");
  struct Case {
    const char* name;
    const char* want_memo;  // entry 1 of data file 0 afterwards
  };
  const Case cases[] = {
      {"opens for writing refused", "disk"},  // a read-only file or directory
      {"lock refused", "disk"},
      {"link to a file", "disk"},             // read through, never written through
      {"dangling link", ""},
      {"FIFO", ""},
      {"unfinished repack", "disk"},  // the data tool's record of it is in the directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir fresh;
    TempDir elsewhere;
    const std::string name = c.name;
    const std::string path = fresh.path() + kMemoFile;
    if (name == "link to a file") {
      elsewhere.write("victim", on_disk);
      ASSERT_EQ(symlink((elsewhere.path() + "victim").c_str(), path.c_str()), 0);
    } else if (name == "dangling link") {
      ASSERT_EQ(symlink((elsewhere.path() + "victim").c_str(), path.c_str()), 0);
    } else if (name == "FIFO") {
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    } else {
      fresh.write(kMemoFile, on_disk);
    }
    if (name == "unfinished repack") fresh.write("REPACK.VLD", "");
    FaultyFiles faulty(*files);
    if (name == "opens for writing refused") faulty.fail_write_open("MEMO.VLD");
    if (name == "lock refused") faulty.fail_lock(ENOLCK);
    ScriptedConsole con("k");
    Session t(con, faulty);
    t.database_id = kMovies;
    t.data_dir = fresh.path();
    load_memo_directory(t.memo, t.files, memo_file_path(t.database_files()));
    load_memo_block(t.memo, t.files, 0);
    std::strcpy(t.memo.entry(1), "typed");
    t.memo.edited_slot = 1;
    save_memo(t);

    EXPECT_EQ(con.screen, testing::sj("\nディスクへ書き込めません.\n"));
    EXPECT_EQ(con.keys_left(), 0u);
    EXPECT_EQ(std::string(t.memo.entry(1)), c.want_memo);
    EXPECT_EQ(faulty.writes, 0);
    if (name == "link to a file") {
      EXPECT_EQ(elsewhere.read("victim"), on_disk);
    } else if (name == "dangling link") {
      EXPECT_FALSE(elsewhere.exists("victim"));
    } else if (name != "FIFO") {
      EXPECT_EQ(fresh.read(kMemoFile), on_disk);
    }
  }
}

// The record's data file is another file now than the one it was read from (a repack
// renamed a new one into place, or it was written over): the save writes nothing, says so
// as for a full disk, and the session reads the file afresh, with the memos the memo file
// holds. A data file that is still the one read saves as usual.
TEST_F(MemoTest, SaveIntoADataFileReplacedSinceTheRecordWasReadWritesNothing) {
  struct Case {
    const char* name;
    bool saved;
  };
  const Case cases[] = {{"unchanged", true}, {"replaced", false}, {"written over", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir fresh;
    testing::pack_data_file(fresh, kMovies, 0, {"old\n"});
    const std::string memos = directory_bytes({{0, 0}}) + block_with(0, "mine");
    fresh.write(kMemoFile, memos);
    ScriptedConsole con("k");
    Session t(con, *files);
    t.database_id = kMovies;
    t.data_dir = fresh.path();
    load_memo_directory(t.memo, t.files, memo_file_path(t.database_files()));
    open_data_file(t.data, t.database_files(), 0);
    load_memo_block(t.memo, t.files, 0);
    const std::string name = c.name;
    const std::string path = fresh.path() + "MOVI0000.VLD";
    if (name == "replaced") {
      TempDir other;
      testing::pack_data_file(other, kMovies, 0, {"new\n", "old\n"});
      ASSERT_EQ(std::rename((other.path() + "MOVI0000.VLD").c_str(), path.c_str()), 0);
    } else if (name == "written over") {
      const std::string bytes = fresh.read("MOVI0000.VLD");
      fresh.write("MOVI0000.VLD", bytes + "x");  // the same inode, another size
    }
    const std::optional<FileIdentity> now = files->identity_of(path);
    std::strcpy(t.memo.entry(0), "typed");
    t.memo.edited_slot = 0;
    save_memo(t);

    if (c.saved) {
      EXPECT_EQ(con.screen, "");
      EXPECT_EQ(fresh.read(kMemoFile), directory_bytes({{0, 0}}) + block_with(0, "typed"));
      continue;
    }
    EXPECT_EQ(con.screen, testing::sj("\nディスクへ書き込めません.\n"));
    EXPECT_EQ(fresh.read(kMemoFile), memos);
    EXPECT_EQ(std::string(t.memo.entry(0)), "mine");  // read again from the file
    EXPECT_EQ(t.data.open_number, 1);
    EXPECT_EQ(t.data.identity, now);  // the file of that name now
  }
}

}  // namespace
}  // namespace veldor
