// A session on a temporary data directory for the browsing screens: data files built from
// record texts, a hit list filled by hand, keys from a script.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "session/session.h"
#include "support/data_builder.h"
#include "support/scripted_console.h"
#include "support/sjis.h"
#include "support/temp_dir.h"

namespace veldor::testing {

class BrowseFixture : public ::testing::Test {
 protected:
  BrowseFixture() : files(make_posix_files()), s(console, *files) { s.data_dir = dir.path(); }

  // Makes `db` the current database with `data_files` files counted, and sizes the list.
  void use(uint8_t db, int data_files = 1) {
    s.database_id = db;
    s.record_count[db] = static_cast<uint16_t>(100 * data_files);
    s.largest_count = s.record_count[db];
    ASSERT_TRUE(s.hits.allocate(s.largest_count));
    clear_hits(s.hits, s.largest_count);
  }

  // Records in Shift-JIS (sj_record) as data file n of the current database.
  void write_data_file(int n, const std::vector<std::string>& records) {
    pack_sjis_data_file(dir, s.database_id, n, records);
  }

  // Hits (file, slot) appended in order, owned by the current database.
  void fill_hits(int count, int file = 0) {
    clear_hits(s.hits, s.largest_count);
    for (int i = 0; i < count; ++i)
      append_hit(s.hits, static_cast<uint8_t>(file), static_cast<uint8_t>(i));
    s.hits.owner = s.database_id;
  }

  // Runs a handler until it returns or the scripted keys run out.
  template <typename Handler>
  void run(Handler handler, const std::string& keys) {
    console.add_keys(sj(keys));
    try {
      handler(s);
    } catch (const ProgramExit&) {
      ended = true;
    }
  }

  TempDir dir;
  ScriptedConsole console;
  std::unique_ptr<Files> files;
  Session s;
  bool ended = false;  // the keys ran out while the handler waited
};

}  // namespace veldor::testing
