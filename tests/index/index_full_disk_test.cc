// A full disk at every write of an index build, one run per write: the message once, and
// every index file left in the directory is whole (the new one of a field finished before
// the failure, or the older one of a field not begun), never partial; no temporary stays.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "index/index_file.h"
#include "index/index_fixture.h"
#include "index/index_menu.h"
#include "support/sjis.h"

namespace veldor::testing {
namespace {

constexpr int kFields[] = {1, 4, 7};

// Long field lines, so that each field's index takes several writes.
std::vector<std::string> records(int file) {
  std::vector<std::string> out;
  for (int r = 0; r < 100; ++r) {
    const std::string serial = std::to_string(file * 100 + r);
    out.push_back(record_text({"TITLE" + serial + std::string(700, 'T'), "", "", "DIR" + serial +
                               std::string(600, 'D'), "", "", "19" + serial.substr(0, 2)}));
  }
  return out;
}

std::map<std::string, std::string> index_files(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.find("IDX") != std::string::npos) files[name] = dir.read(name);
  }
  return files;
}

struct Build {
  std::map<std::string, std::string> left;  // index files (and temporaries) afterwards
  std::string screen;
  int writes = 0;
};

Build build(int fault, bool stays_full) {
  IndexFixture f(kMovies);
  for (int n : {0, 1, 2}) f.add_data_file(n, records(n));
  for (int field : kFields) {
    f.dir.write(index_file_name("MOVI", field), "300\r\nOLDER " + std::to_string(field) + "\r\n");
    strcpy(f.session.form.slots[field - 1], sj("○").c_str());
  }
  if (fault > 0) f.files.fail_write(fault, stays_full);
  build_chosen_indexes(f.session);
  return {index_files(f.dir), f.console.screen, f.files.writes};
}

TEST(IndexFullDisk, EveryWriteOfABuildFailsInTurn) {
  const Build clean = build(0, false);
  ASSERT_EQ(clean.left.size(), std::size(kFields));
  ASSERT_GT(clean.writes, static_cast<int>(std::size(kFields)) + 3);  // several per field

  const std::string message = sj("\nディスクへ書き込めません、処理を中止します.\n");
  int runs = 0;
  for (bool stays_full : {false, true}) {
    for (int fault = 1; fault <= clean.writes; ++fault) {
      SCOPED_TRACE(::testing::Message() << "write " << fault
                                         << (stays_full ? ", disk stays full" : ""));
      const Build b = build(fault, stays_full);
      size_t messages = 0;
      for (size_t at = b.screen.find(message); at != std::string::npos;
           at = b.screen.find(message, at + 1)) {
        ++messages;
      }
      EXPECT_EQ(messages, 1u);
      // Fields before the failing one are new and whole, the failing field has no file,
      // fields after it keep their older file.
      bool failed_field_seen = false;
      for (int field : kFields) {
        const std::string name = index_file_name("MOVI", field);
        const auto it = b.left.find(name);
        if (it == b.left.end()) {
          EXPECT_FALSE(failed_field_seen) << name << ": a second field lost its index";
          failed_field_seen = true;
        } else if (failed_field_seen) {
          EXPECT_EQ(it->second, "300\r\nOLDER " + std::to_string(field) + "\r\n") << name;
        } else {
          EXPECT_EQ(it->second, clean.left.at(name)) << name;
        }
      }
      EXPECT_TRUE(failed_field_seen);
      for (const auto& [name, bytes] : b.left) EXPECT_NE(name[0], '.') << name << " left behind";
      ++runs;
    }
  }
  std::printf("index build: %d write points failed, %d runs\n", clean.writes, runs);
}

}  // namespace
}  // namespace veldor::testing
