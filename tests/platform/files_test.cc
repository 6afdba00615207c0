#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/name_match.h"
#include "support/temp_dir.h"

namespace veldor {
namespace {

using testing::TempDir;

TEST(CaseBlindNames, Choice) {
  struct Case {
    std::vector<std::string> names;
    const char* wanted;
    const char* chosen;  // nullptr: no match
  };
  const Case cases[] = {
      {{"movi0000.vld"}, "MOVI0000.VLD", "movi0000.vld"},
      {{"Movi0000.Vld", "movi0000.vld"}, "MOVI0000.VLD", "Movi0000.Vld"},  // byte order
      {{"movi0000.vld", "MOVI0000.VLD", "Movi0000.vld"}, "movi0000.VLD", "MOVI0000.VLD"},
      {{"MOVI0001.VLD", "MOVI0000.VLDX"}, "MOVI0000.VLD", nullptr},
      // The second byte of a double-byte character is not a letter: \x83\x61 is not \x83\x41.
      {{"\x83\x61.TXT"}, "\x83\x41.TXT", nullptr},
      {{"\x83\x41.txt"}, "\x83\x41.TXT", "\x83\x41.txt"},
  };
  for (const Case& c : cases) {
    std::vector<uint64_t> keys;
    for (const std::string& name : c.names) keys.push_back(case_blind_key(name));
    // The same choice with the names' keys looked at first.
    for (const std::optional<std::string>& got :
         {choose_case_blind(c.names, c.wanted), choose_case_blind(c.names, keys, c.wanted)}) {
      if (c.chosen == nullptr) {
        EXPECT_FALSE(got.has_value()) << c.wanted;
      } else {
        EXPECT_EQ(got.value_or("<none>"), c.chosen) << c.wanted;
      }
    }
  }
  // Names equal without regard to case share their key.
  EXPECT_EQ(case_blind_key("movi0000.vld"), case_blind_key("MOVI0000.VLD"));
  EXPECT_EQ(case_blind_key("\x83\x61" "a"), case_blind_key("\x83\x61" "A"));
  EXPECT_NE(case_blind_key("\x83\x61"), case_blind_key("\x83\x41"));
  EXPECT_NE(case_blind_key("MOVI0000.VLD"), case_blind_key("MOVI0001.VLD"));
}

TEST(PosixFiles, ResolvesRegularFilesOnlyIgnoringCase) {
  TempDir dir;
  dir.write("movi0000.vld", "a");
  dir.write("Musi0000.vld", "b");
  dir.write("MUSI0000.VLD", "c");
  dir.write(".BOOK0000.VLD", "hidden");
  dir.write(".book0000.vld", "hidden");
  ASSERT_EQ(mkdir((dir.path() + "plac0000.vld").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir.path() + "COOK0001.VLD").c_str(), 0755), 0);
  dir.write("cook0001.vld", "d");
  ASSERT_EQ(symlink("movi0000.vld", (dir.path() + "link0000.vld").c_str()), 0);
  ASSERT_EQ(symlink("missing", (dir.path() + "dang0000.vld").c_str()), 0);

  auto files = make_posix_files();
  std::vector<std::string> listed = files->list_dir(dir.path());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"MUSI0000.VLD", "Musi0000.vld", "cook0001.vld",
                                              "link0000.vld", "movi0000.vld"}));

  struct Case {
    const char* name;
    const char* resolved;
    bool exists;
  };
  const Case cases[] = {
      {"MOVI0000.VLD", "movi0000.vld", true},
      {"musi0000.vld", "MUSI0000.VLD", true},   // the upper-case one wins among several
      {"Musi0000.vld", "Musi0000.vld", true},   // an exact name comes first
      {"BOOK0000.VLD", "BOOK0000.VLD", false},  // dot-files are not seen
      {"PLAC0000.VLD", "PLAC0000.VLD", false},  // a directory is no file
      {"plac0000.vld", "plac0000.vld", false},
      {"COOK0001.VLD", "cook0001.vld", true},   // the exact name is a directory
      {"LINK0000.VLD", "link0000.vld", true},   // a link to a file is a file
      {"DANG0000.VLD", "DANG0000.VLD", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files->resolve(dir.path(), c.name), dir.path() + c.resolved) << c.name;
    EXPECT_EQ(files->regular_exists(dir.path(), c.name), c.exists) << c.name;
    // Opening what the look-up finds opens that very file, whether the name as given is
    // opened first or the listing has to choose.
    const OpenedFile f = files->open_found(dir.path(), c.name);
    EXPECT_EQ(f.found, c.exists) << c.name;
    if (!c.exists) {
      EXPECT_EQ(f.handle, kNoHandle) << c.name;
      continue;
    }
    ASSERT_NE(f.handle, kNoHandle) << c.name;
    const std::string want = dir.read(c.resolved);
    char bytes[8] = {};
    EXPECT_EQ(f.size, static_cast<off_t>(want.size())) << c.name;
    EXPECT_EQ(files->read_at(f.handle, bytes, sizeof bytes, 0).bytes,
              static_cast<ssize_t>(want.size())) << c.name;
    EXPECT_EQ(std::string(bytes, want.size()), want) << c.name;
    files->close(f.handle);
  }
  EXPECT_TRUE(files->entry_exists(dir.path() + "dang0000.vld"));
  EXPECT_TRUE(files->entry_exists(dir.path() + "plac0000.vld"));
  EXPECT_FALSE(files->entry_exists(dir.path() + "DANG0000.VLD"));
}

// A directory that has not changed for a while keeps its listing between look-ups; every
// change to it (a file added, removed, or turned into a directory) is still seen.
TEST(PosixFiles, CachedListingFollowsEveryChange) {
  TempDir dir;
  dir.write("movi0000.vld", "x");
  auto files = make_posix_files();
  const std::string path = dir.path();
  const timespec old_times[2] = {{1000000, 0}, {1000000, 0}};  // long settled
  auto settle = [&] { ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old_times, 0), 0); };

  settle();
  EXPECT_TRUE(files->regular_exists(path, "MOVI0000.VLD"));
  EXPECT_FALSE(files->regular_exists(path, "MOVI0001.VLD"));

  dir.write("movi0001.vld", "x");  // moves the directory's time
  EXPECT_TRUE(files->regular_exists(path, "MOVI0001.VLD"));

  settle();
  EXPECT_TRUE(files->regular_exists(path, "MOVI0001.VLD"));  // from the kept listing
  ASSERT_EQ(unlink((path + "movi0001.vld").c_str()), 0);
  settle();  // even with the directory's time put back, the stale name is not trusted
  EXPECT_FALSE(files->regular_exists(path, "MOVI0001.VLD"));
  EXPECT_EQ(files->resolve(path, "MOVI0001.VLD"), path + "MOVI0001.VLD");

  ASSERT_EQ(unlink((path + "movi0000.vld").c_str()), 0);
  ASSERT_EQ(mkdir((path + "movi0000.vld").c_str(), 0755), 0);
  EXPECT_FALSE(files->regular_exists(path, "MOVI0000.VLD"));
}

// File times tick coarsely: a directory changed just now may change again without its time
// moving. Its listing is not kept, so a file added within the same tick is found.
TEST(PosixFiles, RecentlyChangedDirectoryIsListedAgain) {
  TempDir dir;
  dir.write("movi0000.vld", "x");
  auto files = make_posix_files();
  const std::string path = dir.path();
  timespec now{};
  ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &now), 0);
  const timespec tick[2] = {now, now};  // the directory's time, put back after each change
  auto same_tick = [&] { ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), tick, 0), 0); };

  same_tick();
  EXPECT_TRUE(files->regular_exists(path, "MOVI0000.VLD"));
  EXPECT_FALSE(files->regular_exists(path, "MOVI0001.VLD"));
  dir.write("movi0001.vld", "x");
  same_tick();
  EXPECT_TRUE(files->regular_exists(path, "MOVI0001.VLD"));
  EXPECT_EQ(files->resolve(path, "MOVI0001.VLD"), path + "movi0001.vld");
}

// Listings of several directories are kept side by side: look-ups that go back and forth
// between more directories than are kept each get the names of their own directory, and a
// change in one is seen there and nowhere else.
TEST(PosixFiles, ListingsOfSeveralDirectoriesKeptApart) {
  std::vector<std::unique_ptr<TempDir>> dirs;
  const timespec old_times[2] = {{1000000, 0}, {1000000, 0}};  // long settled
  for (int i = 0; i < 6; ++i) {
    dirs.push_back(std::make_unique<TempDir>());
    dirs.back()->write("movi000" + std::to_string(i) + ".Vld", "x");
    ASSERT_EQ(utimensat(AT_FDCWD, dirs.back()->path().c_str(), old_times, 0), 0);
  }
  auto files = make_posix_files();
  auto own_name = [](int i) { return "movi000" + std::to_string(i) + ".Vld"; };
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 6; ++i) {
      const int d = round == 1 ? 5 - i : i % 2 * 3 + i / 2;  // several orders
      const std::string path = dirs[static_cast<size_t>(d)]->path();
      SCOPED_TRACE(path);
      for (int k = 0; k < 6; ++k) {
        const std::string name = "MOVI000" + std::to_string(k) + ".VLD";
        EXPECT_EQ(files->regular_exists(path, name), k == d);
        EXPECT_EQ(files->resolve(path, name), path + (k == d ? own_name(k) : name));
      }
    }
  }
  const std::string first = dirs[0]->path();
  dirs[0]->write("movi0009.vld", "x");  // moves the directory's time
  EXPECT_TRUE(files->regular_exists(first, "MOVI0009.VLD"));
  EXPECT_FALSE(files->regular_exists(dirs[1]->path(), "MOVI0009.VLD"));
  EXPECT_TRUE(files->regular_exists(dirs[1]->path(), "MOVI0001.VLD"));
}

TEST(PosixFiles, ListsCurrentDirectoryForEmptyPrefix) {
  TempDir dir;
  dir.write("OLD.DAT", "x");
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  auto files = make_posix_files();
  std::vector<std::string> listed = files->list_dir("");
  bool found = files->regular_exists("", "old.dat");
  std::string resolved = files->resolve("", "old.dat");
  ASSERT_EQ(chdir(here), 0);
  EXPECT_EQ(listed, std::vector<std::string>{"OLD.DAT"});
  EXPECT_TRUE(found);
  EXPECT_EQ(resolved, "OLD.DAT");
}

TEST(PosixFiles, ReadWriteAndCreate) {
  TempDir dir;
  auto files = make_posix_files();
  const std::string path = dir.path() + "MEMO.DAT";
  mode_t old_mask = umask(022);

  EXPECT_EQ(files->open_read_write(path), kNoHandle);  // never creates
  EXPECT_EQ(errno, ENOENT);
  Handle made = files->create_exclusive(path);
  ASSERT_GT(made, 2);
  files->close(made);
  Handle h = files->open_read_write(path);
  ASSERT_GT(h, 2);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  EXPECT_EQ(files->write_at(h, "hello", 5, 10).bytes, 5);
  EXPECT_EQ(files->size(h), 15);
  EXPECT_EQ(files->links(h), 1);
  char buf[32] = {};
  IoResult r = files->read_at(h, buf, sizeof buf, 8);
  EXPECT_EQ(r.bytes, 7);  // short at the end of the file, no error
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(std::string(buf, 7), std::string("\0\0hello", 7));
  EXPECT_EQ(files->write(h, "AB", 2).bytes, 2);  // at the handle's position: the start
  EXPECT_EQ(files->sync(h), 0);
  EXPECT_EQ(files->lock_exclusive(h), 0);
  EXPECT_EQ(files->unlock(h), 0);
  files->close(h);
  EXPECT_EQ(dir.read("MEMO.DAT"), std::string("AB\0\0\0\0\0\0\0\0hello", 15));
  h = files->open_read_write(path);
  EXPECT_EQ(files->truncate(h, 4), 0);
  EXPECT_EQ(files->size(h), 4);
  EXPECT_EQ(files->remove(path), 0);
  EXPECT_EQ(files->links(h), 0);  // the open file has lost its name
  files->close(h);
  dir.write("MEMO.DAT", "x");

  EXPECT_EQ(files->create_exclusive(path), kNoHandle);  // exists already
  Handle fresh = files->create_exclusive(dir.path() + "NEW.DAT");
  EXPECT_GT(fresh, 2);
  files->close(fresh);
  EXPECT_EQ(files->open_read(dir.path() + "NONE.DAT"), kNoHandle);

  EXPECT_EQ(files->rename(dir.path() + "NEW.DAT", dir.path() + "MEMO.DAT"), 0);
  EXPECT_EQ(dir.read("MEMO.DAT"), "");
  EXPECT_EQ(files->sync_dir(dir.path()), 0);
  EXPECT_EQ(files->remove(dir.path() + "MEMO.DAT"), 0);
  EXPECT_EQ(files->remove(dir.path() + "MEMO.DAT"), ENOENT);
  EXPECT_EQ(files->rename(dir.path() + "X", dir.path() + "Y"), ENOENT);
  umask(old_mask);
}

// Entries that are no regular file, or are reached through a link: no open waits (a FIFO
// without a writer would block a plain open for ever), only regular files open, and the
// opens for writing never follow a link, so nothing behind one is ever changed.
TEST(PosixFiles, OpensNeverWaitAndNeverWriteThroughLinks) {
  TempDir dir;
  dir.write("FILE", "data");
  const std::string p = dir.path();
  ASSERT_EQ(mkfifo((p + "FIFO").c_str(), 0644), 0);
  ASSERT_EQ(symlink("FILE", (p + "LINK").c_str()), 0);
  ASSERT_EQ(symlink("FIFO", (p + "FIFOLINK").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", (p + "DEVICE").c_str()), 0);
  ASSERT_EQ(symlink("NOWHERE", (p + "DANGLING").c_str()), 0);
  ASSERT_EQ(mkdir((p + "DIR").c_str(), 0755), 0);

  struct Case {
    const char* name;
    bool reads;   // open_read succeeds
    bool writes;  // open_read_write succeeds
    int write_error;
  };
  const Case cases[] = {
      {"FILE", true, true, 0},
      {"LINK", true, false, ELOOP},  // read through, never written through
      {"FIFO", false, false, ENXIO},
      {"FIFOLINK", false, false, ELOOP},
      {"DEVICE", false, false, ELOOP},
      {"DANGLING", false, false, ELOOP},
      {"DIR", false, false, ENXIO},
      {"MISSING", false, false, ENOENT},
  };
  auto files = make_posix_files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handle r = files->open_read(p + c.name);
    EXPECT_EQ(r != kNoHandle, c.reads);
    if (r != kNoHandle) {
      char byte = 0;
      EXPECT_EQ(files->read_at(r, &byte, 1, 0).bytes, 1);
      EXPECT_EQ(fcntl(r, F_GETFL) & O_NONBLOCK, 0);
      files->close(r);
    }
    const OpenedFile found = files->open_found(p, c.name);
    EXPECT_EQ(found.handle != kNoHandle, c.reads);
    EXPECT_EQ(found.found, c.reads);
    if (found.handle != kNoHandle) {
      EXPECT_EQ(fcntl(found.handle, F_GETFL) & O_NONBLOCK, 0);
      files->close(found.handle);
    }
    errno = 0;
    Handle w = files->open_read_write(p + c.name);
    EXPECT_EQ(w != kNoHandle, c.writes);
    if (w != kNoHandle) files->close(w);
    if (!c.writes) {
      EXPECT_EQ(errno, c.write_error);
    }
  }
  // Creating never follows a link either: the dangling one's target stays unmade.
  EXPECT_EQ(files->create_exclusive(p + "DANGLING"), kNoHandle);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_FALSE(dir.exists("NOWHERE"));
  EXPECT_EQ(dir.read("FILE"), "data");

  Handle d = files->open_directory(p + "DIR");
  EXPECT_GT(d, 2);
  EXPECT_EQ(files->lock_exclusive(d), 0);
  files->close(d);
  EXPECT_EQ(files->open_directory(p + "FIFO"), kNoHandle);
  EXPECT_TRUE(files->same_directory(p + "DIR", p + "DIR/../DIR/"));
  EXPECT_FALSE(files->same_directory(p + "DIR", p));
  EXPECT_FALSE(files->same_directory(p + "FILE", p + "FILE"));  // no directory
}

// True when another open file description could take the lock without waiting.
bool lock_free(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  ::flock(fd, LOCK_UN);
  return true;
}

TEST(PosixFiles, ExclusiveLockIsHeldAgainstAnotherOpen) {
  TempDir dir;
  dir.write("M.DAT", "");
  auto files = make_posix_files();
  Handle a = files->open_read_write(dir.path() + "M.DAT");
  Handle b = files->open_read_write(dir.path() + "M.DAT");
  ASSERT_EQ(files->lock_exclusive(a), 0);
  EXPECT_FALSE(lock_free(b));
  EXPECT_EQ(files->unlock(a), 0);
  EXPECT_TRUE(lock_free(b));
  files->close(a);
  files->close(b);
}

// Locks of one file taken through two opens: shared ones together, an exclusive one alone;
// a try never waits.
TEST(PosixFiles, SharedAndExclusiveLocksOfTwoOpens) {
  struct Case {
    const char* name;
    bool first_shared;  // the lock the first open holds
    bool second_shared;  // the lock the second asks for (through lock_shared, or a try)
    int second_gets;     // what a try of the exclusive lock gives, or lock_shared
  };
  const Case cases[] = {
      {"shared, then shared", true, true, 0},
      {"shared, then a try of exclusive", true, false, EWOULDBLOCK},
      {"exclusive, then a try of exclusive", false, false, EWOULDBLOCK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::unique_ptr<Files> files = make_posix_files();
    const Handle a = files->open_directory(dir.path());
    const Handle b = files->open_directory(dir.path());
    ASSERT_EQ(c.first_shared ? files->lock_shared(a) : files->lock_exclusive(a), 0);
    EXPECT_EQ(c.second_shared ? files->lock_shared(b) : files->try_lock_exclusive(b),
              c.second_gets);
    files->close(a);
    EXPECT_EQ(files->try_lock_exclusive(b), 0);  // the first open's lock went with it
    files->close(b);
  }
}

// list_all reads the directory afresh with its hidden entries, and says when it cannot;
// identity tells a file replaced under its name, or written, from the one opened.
TEST(PosixFiles, ListingWithHiddenNamesAndIdentities) {
  TempDir dir;
  std::unique_ptr<Files> files = make_posix_files();
  dir.write("A.VLD", "a");
  dir.write(".hidden", "h");
  std::vector<std::string> names;
  ASSERT_EQ(files->list_all(dir.path(), names), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "A.VLD"}));
  EXPECT_EQ(files->list_all(dir.path() + "missing/", names), ENOENT);
  EXPECT_TRUE(names.empty());

  const Handle h = files->open_read(dir.path() + "A.VLD");
  const std::optional<FileIdentity> opened = files->identity(h);
  ASSERT_TRUE(opened);
  EXPECT_EQ(files->identity_of(dir.path() + "A.VLD"), opened);
  dir.write("B.VLD", "a");
  ASSERT_EQ(files->rename(dir.path() + "B.VLD", dir.path() + "A.VLD"), 0);
  const std::optional<FileIdentity> replaced = files->identity_of(dir.path() + "A.VLD");
  ASSERT_TRUE(replaced);
  EXPECT_NE(replaced->inode, opened->inode);
  EXPECT_EQ(files->identity(h), opened);  // the open file is the one it was
  files->close(h);
  EXPECT_FALSE(files->identity_of(dir.path() + "none"));
}

TEST(PosixFiles, NeverOpensOntoStandardDescriptors) {
  TempDir dir;
  dir.write("A.DAT", "a");
  auto files = make_posix_files();
  // With standard input closed the kernel would hand out descriptor 0.
  int saved = dup(0);
  ASSERT_GE(saved, 0);
  ::close(0);
  Handle h = files->open_read(dir.path() + "A.DAT");
  Handle d = files->create_exclusive(dir.path() + "B.DAT");
  int zero_free = fcntl(0, F_GETFD);
  dup2(saved, 0);
  ::close(saved);
  EXPECT_GT(h, 2);
  EXPECT_GT(d, 2);
  EXPECT_EQ(zero_free, -1);  // the low descriptor was given back
  EXPECT_TRUE(fcntl(h, F_GETFD) & FD_CLOEXEC);
  files->close(h);
  files->close(d);
}

}  // namespace
}  // namespace veldor
