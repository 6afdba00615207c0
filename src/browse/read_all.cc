// Read-all: fills the hit list with every record of the current database, by descending
// or ascending file and slot number, and passes on to the result list.
#include "browse/read_all.h"

#include "engine/hit_list.h"
#include "session/session.h"
#include "store/data_file.h"

namespace veldor {

void read_all(Session& s, ReadOrder order) {
  s.return_screen = SCREEN_DB_MENU;
  HitList& hits = s.hits;
  clear_hits(hits, s.largest_count);
  const bool newest = order == ReadOrder::kNewestFirst;
  for (int i = 0; i <= kLastFileNumber; ++i) {
    const int n = newest ? kLastFileNumber - i : i;
    if (!data_file_exists(s.database_files(), n)) continue;
    for (int j = 0; j < static_cast<int>(kRecordsPerFile); ++j) {
      const int slot = newest ? static_cast<int>(kRecordsPerFile) - 1 - j : j;
      // append_hit stops at the list's capacity; hit_count is what was appended.
      append_hit(hits, static_cast<uint8_t>(n), static_cast<uint8_t>(slot));
    }
  }
  hits.position = 1;
  hits.owner = s.database_id;
  s.screen_state = SCREEN_RESULT_LIST;
}

}  // namespace veldor
