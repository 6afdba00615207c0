// The search run: prepares the form's criteria, then fills the hit list from the index
// files or with the sequential search, showing their progress.
#include "search/search_run.h"

#include "session/session.h"

namespace veldor {

SearchScope search_scope(Session& s) {
  return {s.files, s.data_dir, s.database_id, s.current_count(), s.data, s.memo};
}

ScreenSink::ScreenSink(Session& s) : HitListSink(s.hits, s.database_id), s_(s) {}

void ScreenSink::progress(std::string_view line) { put_screen(s_, line); }

bool field_search(Session& s, IndexUse use) {
  if (!prepare_field_search(s.form, s.database_id)) return false;
  SearchScope scope = search_scope(s);
  close_data_file(s.data, s.files);
  forget_memo_block(s.memo);
  clear_hits(s.hits, s.largest_count);
  put_text(s, "\n");
  ScreenSink sink(s);
  search_fields(scope, s.form, use, sink);
  put_text(s, "\n");
  close_data_file(s.data, s.files);
  forget_memo_block(s.memo);

  s.hits.owner = s.hits.hit_count > 0 ? s.database_id : uint8_t{kNoDatabase};
  return true;
}

void run_search(Session& s) {
  // An empty form goes back to the form, without a search and without a message.
  s.screen_state = field_search(s, IndexUse::kPresent) ? SCREEN_RESULT_LIST : SCREEN_SEARCH_FORM;
}

}  // namespace veldor
