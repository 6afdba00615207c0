// A data file of arbitrary bytes through the readers of whole files: the sequential
// search, the keyword search (exact and loose) and the index builder, each in the
// 50000-byte window. The first input byte picks the database and the criteria; the rest
// is the file. The index file to be built is a symbolic link beforehand: the build must
// replace the link and leave the file it points at alone.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "engine/hit_list.h"
#include "fuzz_support.h"
#include "index/index_file.h"
#include "index/index_menu.h"
#include "search/comment_search.h"
#include "search/form.h"
#include "search/search_run.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/memo.h"

using namespace veldor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t db = static_cast<uint8_t>(1 + data[0] % kDatabaseCount);
  const unsigned choice = data[0] / kDatabaseCount;
  const char* prefix = kDatabaseTable[db].prefix;
  const std::string name = data_file_name(prefix, 0);
  fuzz::write_file(name, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  fuzz::KeyConsole console;
  console.forbid_file_control_bytes();
  Session s(console, fuzz::files());
  if (!fuzz::prepare_session(s, db)) return 0;
  load_memo_directory(s.memo, s.files, memo_file_path(s.database_files()));

  static const char* const kCriteria[] = {"A", "1990-", "-", "T,1", "\x83\x81"};
  clear_search_form(s);
  strcpy(s.form.slots[0], kCriteria[choice % 5]);
  if (choice & 8) strcpy(s.form.slots[2], kCriteria[(choice + 1) % 5]);
  s.screen_state = SCREEN_SEARCH_RUN;
  console.set_keys("\r\r");
  fuzz::guarded([&] { run_search(s); });
  close_data_file(s.data, s.files);

  static const char* const kKeywords[] = {"A\rY\r", "--\rN\r", "\x83\x81\rY\r", "1\rN\r"};
  console.set_keys(kKeywords[choice % 4]);
  fuzz::guarded([&] { comment_search(s); });
  close_data_file(s.data, s.files);

  clear_search_form(s);
  strcpy(s.form.slots[0], "\x81\x9B");  // ○
  if (year_field(db) > 0) strcpy(s.form.slots[year_field(db) - 1], "\x81\x9B");
  static constexpr char kTarget[] = "target of a link\n";
  fuzz::write_file("linked", kTarget);
  fuzz::make_link(index_file_name(prefix, 1), fuzz::scratch_dir() + "linked");
  console.set_keys("k");
  fuzz::guarded([&] { build_chosen_indexes(s); });
  close_data_file(s.data, s.files);
  char back[sizeof kTarget] = {};
  const int fd = ::open((fuzz::scratch_dir() + "linked").c_str(), O_RDONLY);
  const ssize_t n = fd < 0 ? -1 : ::read(fd, back, sizeof back);
  if (fd >= 0) ::close(fd);
  if (n != static_cast<ssize_t>(sizeof kTarget - 1) || std::memcmp(back, kTarget, n) != 0) {
    __builtin_trap();
  }
  fuzz::remove_file("linked");
  fuzz::remove_file(index_file_name(prefix, 1));
  if (year_field(db) > 0) fuzz::remove_file(index_file_name(prefix, year_field(db)));
  fuzz::remove_file(name);
  return 0;
}
