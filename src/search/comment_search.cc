// The keyword search: one keyword looked for in the whole text of every record, exact
// (blanks and line ends ignored) or loose (folded as the field search folds).
#include "search/comment_search.h"

#include "search/form.h"
#include "search/record_window.h"
#include "search/search_run_texts.h"
#include "text/stripped_match.h"
#include "text/text.h"
#include "session/session.h"

namespace veldor {
namespace {

// Tests every record of data file `number`, transforming each in place inside the window
// (the window is read afresh for every file, so nothing else sees the changed text).
void search_file(Session& s, int number, bool loose) {
  const std::string name = data_file_name(s.database().prefix, number);
  const Handle h = s.files.open_read(s.files.resolve(s.data_dir, name));
  SearchCursor c;
  int32_t* offsets = s.data.offsets;
  read_first_window(s, h, c, offsets);
  const char* keyword = s.form.folded[kKeywordSlot];
  for (int slot = 0; slot < static_cast<int>(kRecordsPerFile); ++slot) {
    const RecordSpan record = window_record(s, h, c, offsets, slot);
    // The key comes first: the record's text is changed below.
    const uint16_t key = record_sort_key(s, record);
    char* text = record.text;
    // Its last byte, the LF of its last line end, ends the text; the last record of the
    // window ends at the 0 byte behind the bytes held.
    if (record.next < record.end) record.next[-1] = '\0';
    int16_t matched = 0;
    if (loose) {
      const char* folded_end = fold_for_match_end(text, text);
      matched = match_pattern(text, static_cast<std::size_t>(folded_end - text), keyword);
    } else {
      matched = match_stripped(text, record.end, keyword);  // as strip then match_pattern
    }
    if (matched != 0) {
      store_hit(s, static_cast<uint8_t>(number), static_cast<uint8_t>(slot), key);
    }
  }
  if (h != kNoHandle) s.files.close(h);
}

}  // namespace

void keyword_search(Session& s, bool loose) {
  char* keyword = s.form.folded[kKeywordSlot];
  if (loose) {
    fold_for_match(keyword, s.form.slots[kKeywordSlot]);
  } else {
    strip_blanks(keyword, s.form.slots[kKeywordSlot]);
  }

  close_data_file(s);
  clear_hits(s.hits, s.largest_count);
  for (int f = 0; f <= kLastFileNumber; ++f) {
    if (!data_file_exists(s, f)) continue;
    search_file(s, f, loose);
    put_screen(s, format(texts::kKeywordProgress, f + 1, s.hits.hit_count));
  }
  put_screen(s, "\n");

  s.hits.position = 1;
  s.hits.owner = s.hits.hit_count > 0 ? s.database_id : uint8_t{kNoDatabase};
}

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
  keyword_search(s, loose);
  s.form.slots[kKeywordSlot][0] = '\0';
  s.screen_state = SCREEN_RESULT_LIST;
}

}  // namespace veldor
