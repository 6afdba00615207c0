// The keyword search: one keyword looked for in the whole text of every record, exact
// (blanks and line ends ignored) or loose (folded as the field search folds).
#include "search/comment_search.h"

#include <optional>

#include "search/form.h"
#include "search/record_hits.h"
#include "search/search_run_texts.h"
#include "text/spelling_filter.h"
#include "session/session.h"
#include "text/fold_engine.h"
#include "text/stripped_match.h"
#include "text/text.h"

namespace veldor {
namespace {

// The sort key of a record whose last byte has been replaced by the end of its text: read
// from the record as the file holds it, that byte put back for the moment.
uint16_t sort_key_as_read(Session& s, const RecordSpan& record, char* last, char saved) {
  if (last != nullptr) *last = saved;
  const uint16_t key = record_sort_key(s, record);
  if (last != nullptr) *last = '\0';
  return key;
}

// Tests every record of data file `number`, transforming each in place inside the window
// (the window is read afresh for every file, so nothing else sees the changed text). A
// loose search first looks at the raw record with the spelling filter (chosen on the
// first window it sees) and folds only the records that it cannot tell. The sort key is
// read only for a hit, or before the text is changed. `filter` is null for the exact search.
void search_file(Session& s, int number, const OpenedFile& file, SpellingFilter* filter) {
  const bool loose = filter != nullptr;
  const Handle h = file.handle;
  RecordWalker walker(s.files, s.data, s.data.offsets);
  walker.start(h, file.size);
  if (loose && !filter->chosen()) filter->choose(walker.window(), walker.held());
  const char* keyword = s.form.folded[kKeywordSlot];
  const bool exact_keeps_text = !loose && match_stripped_keeps_text(keyword);
  for (int slot = 0; slot < static_cast<int>(kRecordsPerFile); ++slot) {
    const RecordSpan record = walker.record(slot);
    char* text = record.text;
    // Its last byte, the LF of its last line end, ends the text; the last record of the
    // window ends at the 0 byte behind the bytes held.
    char* const last = record.next < record.end ? record.next - 1 : nullptr;
    const char saved = last != nullptr ? *last : '\0';
    if (last != nullptr) *last = '\0';
    int16_t matched = 0;
    bool keyed = false;
    uint16_t key = 0;
    if (loose) {
      const RecordTest told = filter->test(text, record.end);
      if (told == RecordTest::kFold) {
        key = sort_key_as_read(s, record, last, saved);
        keyed = true;
        const char* folded_end = fold_for_match_end(text, text);
        matched = match_pattern(text, static_cast<std::size_t>(folded_end - text), keyword);
      } else {
        matched = told == RecordTest::kMatch ? 1 : 0;
      }
    } else {
      if (!exact_keeps_text) {
        key = sort_key_as_read(s, record, last, saved);
        keyed = true;
      }
      matched = match_stripped(text, record.end, keyword);  // as strip then match_pattern
    }
    if (matched != 0) {
      if (!keyed) key = sort_key_as_read(s, record, last, saved);
      store_hit_for_later(s, static_cast<uint8_t>(number), static_cast<uint8_t>(slot), key);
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

  close_data_file(s.data, s.files);
  forget_memo_block(s.memo);
  clear_hits(s.hits, s.largest_count);
  // Only the loose search folds, so only it needs the match table's engine and a filter.
  std::optional<SpellingFilter> filter;
  if (loose) filter.emplace(kMatchFoldTable, match_fold_engine(), keyword);
  for (int f = 0; f <= kLastFileNumber; ++f) {
    const OpenedFile file = find_data_file(s.database_files(), f);
    if (!file.found) continue;
    search_file(s, f, file, filter ? &*filter : nullptr);
    put_screen(s, format(texts::kKeywordProgress, f + 1, s.hits.hit_count));
  }
  finish_hits(s);  // in key order, as they would have been stored one by one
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
