// An index file of arbitrary bytes through the staleness check and the index search.
// The first input byte picks the database (cooking, or movies with the year index too)
// and the criterion; the rest is the index file. One small data file lies beside it, for
// the memo criterion and the fallback to the data files. By the input's length the index
// file is reached through a symbolic link, or the memo file is a FIFO.
#include <cstring>
#include <string>

#include "engine/hit_list.h"
#include "fuzz_support.h"
#include "index/index_check.h"
#include "index/index_file.h"
#include "search/form.h"
#include "search/search_run.h"
#include "search/search_run.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/memo.h"

using namespace veldor;

namespace {

// Data file 0 of a database: a header of offsets, then 100 records of one line and "--".
std::string small_data_file() {
  std::string header(kHeaderSize, ' ');
  std::string body;
  for (int r = 0; r < 100; ++r) {
    const std::string slot = std::to_string(kHeaderSize + body.size() + 1);
    header.replace(static_cast<size_t>(r) * 8 + 8 - slot.size(), slot.size(), slot);
    body += "A" + std::to_string(r) + "\r\n\r\n\r\n\r\n\r\n\r\n1990\r\n--\r\n";
  }
  return header + body;
}

void prepare_directory() {
  static bool done = false;
  if (done) return;
  done = true;
  const std::string file = small_data_file();
  fuzz::write_file(data_file_name(kDatabaseTable[kCooking].prefix, 0), file);
  fuzz::write_file(data_file_name(kDatabaseTable[kMovies].prefix, 0), file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  prepare_directory();
  const uint8_t db = data[0] & 1 ? kMovies : kCooking;
  const std::string_view index(reinterpret_cast<const char*>(data) + 1, size - 1);
  const char* prefix = kDatabaseTable[db].prefix;
  const std::string memo = std::string(prefix) + "MEMO.VLD";
  if (size % 3 == 1) {
    fuzz::write_file("linked", index);
    fuzz::make_link(index_file_name(prefix, 1), fuzz::scratch_dir() + "linked");
  } else {
    fuzz::write_file(index_file_name(prefix, 1), index);
  }
  if (size % 3 == 2) fuzz::make_fifo(memo);
  if (db == kMovies) fuzz::write_file(index_file_name(prefix, year_field(db)), index);

  fuzz::KeyConsole console("n\r");  // refuse the rebuild
  console.forbid_file_control_bytes();
  Session s(console, fuzz::files());
  if (!fuzz::prepare_session(s, db)) return 0;

  fuzz::guarded([&] { check_indexes(s); });

  static const char* const kCriteria[] = {"A1", "A", "1-50", "-", "Z,A", "A9,9"};
  clear_search_form(s);
  strcpy(s.form.slots[0], kCriteria[(data[0] >> 1) % 6]);
  if (data[0] & 0x80) strcpy(s.form.slots[memo_slot(db)], "M");
  if (db == kMovies && data[0] & 0x40) strcpy(s.form.slots[year_field(db) - 1], "1980-2000");
  load_memo_directory(s.memo, s.files, memo_file_path(s.database_files()));
  s.screen_state = SCREEN_SEARCH_RUN;
  console.set_keys("\r\r");
  fuzz::guarded([&] { run_search(s); });
  close_data_file(s.data, s.files);
  fuzz::remove_file(memo);
  fuzz::remove_file("linked");
  return 0;
}
