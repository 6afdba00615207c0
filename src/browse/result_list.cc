// Result list: the hit list twenty to a page, a title column composed per database from
// the first 1000 bytes of each record, and the record reader behind a hit's number.
#include "browse/result_list.h"

#include <cstring>
#include <string>

#include "browse/reader.h"
#include "browse/result_list_texts.h"
#include "engine/list_line.h"
#include "text/text.h"
#include "session/input.h"
#include "text/narrow.h"
#include "session/output.h"
#include "session/quit.h"
#include "session/session.h"
#include "store/data_file.h"
#include "platform/sjis_bytes.h"

namespace veldor {
namespace {

// A page is drawn first, then commands are read in a loop until one leaves the list or a hit
// number hands over to read_hits. The list position is 1-based and doubles as the first hit of the
// page, so paging and picking a hit both move it, while the arrays are indexed by position minus
// one.
constexpr int kPageSize = 20;

// 1-based position of the last hit that exists in the arrays.
uint32_t last_position(const HitList& hits) {
  uint32_t last = hits.hit_count;
  // With no entries, capacity - 1 would wrap to the largest uint32_t and the cap below would cap
  // nothing.
  if (hits.capacity == 0) return 0;
  if (last > hits.capacity - 1) last = hits.capacity - 1;
  return last;
}

// Any other answer returns false with nothing changed, so the caller can go on to read it as a hit
// number.
bool leave_list(Session& s, uint8_t answer) {
  ScreenCode next;
  switch (answer) {
    case 'F':
      next = s.return_screen;
      break;
    case 'S':
      next = SCREEN_DB_MENU;
      break;
    case 'M':
      next = SCREEN_MAIN_MENU;
      break;
    default:
      return false;
  }
  s.screen_state = next;
  put_text(s, "\n");
  close_data_file(s.data, s.files);
  forget_memo_block(s.memo);
  return true;
}

}  // namespace

void draw_list_page(Session& s) {
  HitList& hits = s.hits;
  put_text(s, "\n");
  close_data_file(s.data, s.files);
  forget_memo_block(s.memo);
  if (is_database(s.database_id)) put_text(s, kDatabaseTable[s.database_id].list.header);
  const uint32_t last = last_position(hits);
  // From position 41 with 45 hits, p runs from 41 to 45; from position 21 it stops after 40.
  for (uint32_t p = hits.position;
       p < hits.position + static_cast<uint32_t>(kPageSize) && p <= last; ++p) {
    const uint8_t r = hits.record_indices[p - 1];
    if (r == kEndMark) break;
    const uint8_t f = hits.file_numbers[p - 1];
    // A hit whose file or record is gone reads as an empty head: empty columns, its serial.
    s.data.held = 0;
    if (f <= kLastFileNumber && r < kRecordsPerFile) {
      open_data_file(s.data, s.database_files(), f);
      read_record_head(s.data, s.files, r);
    }
    put_file_text(s, list_line(s.database_id, static_cast<int>(p), f, r, s.data.buffer.get(), s.data.held));
  }
  close_data_file(s.data, s.files);
  forget_memo_block(s.memo);
}

void show_result_list(Session& s) {
  HitList& hits = s.hits;
  // Hits of another database would be laid out with the wrong columns, so they count as an empty
  // list.
  if (hits.owner != s.database_id || hits.owner == kNoDatabase) {
    put_text(s, texts::kListEmpty);
    wait_for_key(s);
    s.screen_state = s.return_screen;
    put_text(s, "\n");
    return;
  }
  draw_list_page(s);
  for (;;) {
    put_text(s, texts::kListPrompt);
    const uint8_t answer = prompt_command(s, "MSFBNHQmsfbnhq", hits.hit_count, ReturnMeans::kNext);
    switch (answer) {
      case 'N':
        // At position 21, 40 hits give 41 > 40 and no next page, while 41 hits open a page of one.
        // Passing this test also keeps the sum within uint16_t.
        if (hits.position + kPageSize > hits.hit_count) {
          put_text(s, texts::kListNoNext);
        } else {
          hits.position = static_cast<uint16_t>(hits.position + kPageSize);
          draw_list_page(s);
        }
        continue;
      case 'B':
        if (hits.position == 1) {
          put_text(s, texts::kListNoPrevious);
        } else {
          // Picking a hit can leave the position off a multiple of twenty: 27 goes back to 7, and
          // 7 goes to 1.
          hits.position =
              hits.position > kPageSize ? static_cast<uint16_t>(hits.position - kPageSize) : 1;
          draw_list_page(s);
        }
        continue;
      case 'H':
        show_help(s, "MSFNBHQ");
        continue;
      case 'Q':
        confirm_quit(s);
        continue;
      default:
        if (leave_list(s, answer)) return;
        break;
    }
    const uint16_t n = s.input.last_number;
    if (answer != 0 || s.input.last_command == 0 || n < 1 || n > last_position(hits)) continue;
    if (hits.record_indices[n - 1] == kEndMark) continue;
    // Set before the call because read_hits starts from the hit at this position.
    hits.position = n;
    read_hits(s);
    return;
  }
}

}  // namespace veldor
