// Sort keys and hit order of the sequential search and the keyword search.
#include "search/record_hits.h"

#include "session/session.h"
#include "text/decimal.h"
#include "text/text.h"

namespace veldor {

static_assert(kRecordBufferReach >= kLineStartReach, "the window has the room line_start reads");

uint16_t record_sort_key(Session& s, const RecordSpan& record) {
  const int key_line = database_info(s.database_id).year_line;
  if (key_line < 0) return 0;
  // Read in place: a window's record has the window's room behind it for the blocks.
  const auto held = static_cast<std::size_t>(record.end - record.text);
  const std::size_t start =
      search_loops().line_start(record.text, held, static_cast<unsigned>(key_line));
  return year_key(record_line_number(record.text, held, start));
}

void store_hit_for_later(Session& s, uint8_t file_number, uint8_t slot, uint16_t key) {
  if (!database_info(s.database_id).sorted_by_year()) {
    append_hit(s.hits, file_number, slot);
  } else {
    append_keyed_hit(s.hits, file_number, slot, key);
  }
}

void finish_hits(Session& s) {
  if (database_info(s.database_id).sorted_by_year()) sort_hits_by_key(s.hits);
}

}  // namespace veldor
