// The keyword search: one keyword looked for in the whole text of every record, exact
// (blanks and line ends ignored) or loose (folded as the field search folds).
#include "search/comment_search.h"

#include "search/form.h"
#include "search/search_run.h"
#include "search/search_run_texts.h"
#include "session/session.h"

namespace veldor {

void keyword_search(Session& s, bool loose) {
  prepare_keyword(s.form, loose);
  close_data_file(s.data, s.files);
  forget_memo_block(s.memo);
  clear_hits(s.hits, s.largest_count);
  SearchScope scope = search_scope(s);
  ScreenSink sink(s);
  keyword_search(scope, s.form, loose, sink);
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
