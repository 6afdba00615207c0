// The keyword search: one keyword looked for in the whole text of every record, exact
// (blanks and line ends ignored) or loose (folded as the field search folds).
#include "search/comment_search.h"

#include "search/file_scan.h"
#include "search/search_run_texts.h"
#include "search/stripped_match.h"
#include "search/text.h"
#include "shell/session.h"

namespace veldor {
namespace {

// What every test reads; unchanged while the files are tested.
struct Query {
  const char* keyword;  // folded or stripped
  bool loose;
  uint8_t database_id;
};

// Tests every record of one data file, transforming each in place inside the window (the
// window is read afresh for every file, so nothing else sees the changed text).
void test_file(const void* context, const WindowBuffer& w, int32_t* offsets, Handle h,
               FileHits& out) {
  const Query& q = *static_cast<const Query*>(context);
  SearchCursor c;
  read_first_window(w, h, c, offsets);
  out.count = 0;
  for (int slot = 0; slot < static_cast<int>(kRecordsPerFile); ++slot) {
    const RecordSpan record = window_record(w, h, c, offsets, slot);
    // The key comes first: the record's text is changed below.
    const uint16_t key = record_sort_key(q.database_id, record);
    char* text = record.text;
    // Its last byte, the LF of its last line end, ends the text; the last record of the
    // window ends at the 0 byte behind the bytes held.
    if (record.next < record.end) record.next[-1] = '\0';
    int16_t matched = 0;
    if (q.loose) {
      fold_for_match(text, text);
      matched = match_pattern(text, q.keyword);
    } else {
      matched = match_stripped(text, record.end, q.keyword);  // as strip then match_pattern
    }
    if (matched != 0) out.add(slot, key);
  }
}

}  // namespace

void comment_search(Session& s) {
  s.return_screen = SCREEN_COMMENT_SEARCH;
  enter_criterion(s, texts::kKeywordName, kKeywordSlot);
  if (s.input.input_line[0] == '\0') {
    s.screen_state = SCREEN_DB_MENU;
    return;
  }
  put_text(s, texts::kLooseQuestion);
  const bool loose = prompt_command(s, "YNyn", 0, ReturnMeans::kYes) == 'Y';
  put_text(s, "\n");
  char* keyword = s.form.folded[kKeywordSlot];
  if (loose) {
    fold_for_match(keyword, s.form.slots[kKeywordSlot]);
  } else {
    strip_blanks(keyword, s.form.slots[kKeywordSlot]);
  }

  close_data_file(s);
  clear_hits(s.hits, s.largest_count);
  const Query query{keyword, loose, s.database_id};
  scan_data_files(s, &test_file, &query, texts::kKeywordProgress, search_worker_count(s));
  put_screen(s, "\n");

  s.hits.position = 1;
  s.hits.owner = s.hits.hit_count > 0 ? s.database_id : uint8_t{kNoDatabase};
  s.form.slots[kKeywordSlot][0] = '\0';
  s.screen_state = SCREEN_RESULT_LIST;
}

}  // namespace veldor
