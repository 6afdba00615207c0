// The search run: prepares the form's criteria, then fills the hit list from the index
// files or with the sequential search, which reads every data file in record windows.
#include "search/search_run.h"

#include <array>
#include <cstring>
#include <memory>

#include "search/index_search.h"
#include "search/record_hits.h"
#include "search/search_run_texts.h"
#include "text/fold_engine.h"
#include "text/spelling_filter.h"
#include "text/text.h"
#include "session/session.h"

namespace veldor {
namespace {

constexpr size_t kLineSize = 1001;   // one extracted line and its terminator

// Spelling filters of the text criteria: a line the filter tells about is not folded.
// Ranges, memo criteria and what the filter cannot tell go to the fold as before. A
// filter holds its probes' byte tables (some 17 KB), so only the slots with a criterion
// get one, from the heap: zeroing fifteen on the stack cost some sixty page faults.
struct LineFilters {
  std::array<std::unique_ptr<SpellingFilter>, kCriterionSlots> of;
  // The slots that hold a criterion, in ascending order: the ones each record is tested on.
  std::array<int, kCriterionSlots> slots{};
  int count = 0;
  bool chosen = false;
  // The extracted line, with room behind it for the filters' whole-block look (zeroed
  // once, so that what stands there is always bytes written before).
  char line[kLineSize + kProbePadding] = {};
  decltype(SearchLoops::copy_short_line) copy_short_line = search_loops().copy_short_line;
  decltype(SearchLoops::line_start) line_start = search_loops().line_start;
};
static_assert(kRecordBufferReach >= kShortLineReach && kRecordBufferReach >= kLineStartReach &&
                  kProbePadding >= kShortLineBlock,
              "the window and the line have the room the block loops read and write");

// True when record `slot` passes every criterion; stops at the first that fails. Only
// the lines whose slot holds a criterion are extracted and folded.
bool record_matches(Session& s, const RecordSpan& record, int slot, int memo,
                    LineFilters& filters) {
  char* const line = filters.line;
  for (int k = 0; k < filters.count; ++k) {
    const int j = filters.slots[static_cast<size_t>(k)];
    const char* criterion = s.form.folded[j];
    if (j == memo) {
      char text[kMemoMaxText + 1];
      s.memo.copy_text(slot, text);
      if (match_pattern(text, criterion) == 0) return false;
      continue;
    }
    // A line within the record's first bytes is copied in whole blocks (the window has room
    // behind it for that); any other as before.
    const auto held = static_cast<std::size_t>(record.end - record.text);
    const auto n = static_cast<unsigned>(j);
    std::size_t length = filters.copy_short_line != nullptr
                             ? filters.copy_short_line(line, record.text, held, n)
                             : kNoShortLine;
    if (length == kNoShortLine)
      length = copy_record_line_at(line, record.text, held, filters.line_start(record.text, held, n));
    const RecordTest told = filters.of[static_cast<size_t>(j)]->test_padded(line, line + length);
    if (told == RecordTest::kNoMatch) return false;
    if (told == RecordTest::kMatch) continue;
    const char* folded_end = fold_for_match_end(line, line);
    if (match_pattern(line, static_cast<size_t>(folded_end - line), criterion) == 0) return false;
  }
  return true;
}

// Makes data file `number`, found and opened, the open data file and reads its first
// window.
void open_search_file(Session& s, RecordWalker& walker, int number, const OpenedFile& file) {
  DataFileState& d = s.data;
  d.handle = file.handle;
  d.size = file.size;
  if (d.handle != kNoHandle) d.stream.attach(&s.files, d.handle);
  d.open_number = static_cast<uint8_t>(number + 1);
  walker.start(d.handle, d.size);
  s.cursor.slot = 0;
}

bool memo_criterion(const Session& s, int memo) {
  return memo >= 0 && memo <= s.form.highest_slot && s.form.folded[memo][0] != '\0';
}

// Tests records from the cursor on; returns 1 after storing one hit, 0 when no data
// file is left.
int sequential_search_step(Session& s, RecordWalker& walker, LineFilters& filters) {
  SearchCursor& c = s.cursor;
  const int memo = memo_slot(s.database_id);
  for (;;) {
    if (s.data.open_number == 0) {
      OpenedFile file;
      while (c.file_number <= kLastFileNumber &&
             !(file = find_data_file(s.database_files(), c.file_number)).found) {
        ++c.file_number;
      }
      if (c.file_number > kLastFileNumber) return 0;
      open_search_file(s, walker, c.file_number, file);
      if (memo_criterion(s, memo)) load_memo_block(s.memo, s.files, c.file_number);
      if (!filters.chosen) {  // each filter's probe picked on the first window's records
        for (std::unique_ptr<SpellingFilter>& f : filters.of)
          if (f) f->choose(walker.window(), walker.held());
        filters.chosen = true;
      }
    }
    if (c.slot >= kRecordsPerFile) {
      close_data_file(s.data, s.files);
      forget_memo_block(s.memo);
      ++c.file_number;
      put_screen(s, format(texts::kSequentialProgress, c.file_number, s.hits.hit_count));
      continue;
    }
    const int slot = c.slot++;
    const RecordSpan record = walker.record(slot);
    if (!record_matches(s, record, slot, memo, filters)) continue;
    store_hit_for_later(s, static_cast<uint8_t>(c.file_number), static_cast<uint8_t>(slot),
                        record_sort_key(s, record));
    return 1;
  }
}

}  // namespace

void sequential_search(Session& s) {
  LineFilters filters;
  const int memo = memo_slot(s.database_id);
  for (int j = 0; j <= s.form.highest_slot && j < kCriterionSlots; ++j) {
    if (s.form.folded[j][0] == '\0') continue;
    filters.slots[static_cast<size_t>(filters.count++)] = j;
    if (j != memo) {
      filters.of[static_cast<size_t>(j)] = std::make_unique<SpellingFilter>(
          kMatchFoldTable, match_fold_engine(), s.form.folded[j]);
    }
  }
  RecordWalker walker(s.files, s.data, s.data.offsets);
  while (sequential_search_step(s, walker, filters) != 0) {
  }
  finish_hits(s);  // in key order, as they would have been stored one by one
}

bool field_search(Session& s, IndexUse use) {
  SearchForm& form = s.form;
  form.highest_slot = 0;
  bool any = false;
  for (int i = 0; i < kCriterionSlots; ++i) {
    if (form.slots[i][0] == '\0') continue;
    any = true;
    form.highest_slot = static_cast<uint8_t>(i);
  }
  if (!any) return false;
  const bool usable = index_search_usable(s, use);
  // HighestSlot reaches at least the year line, so its slot is folded too; the searches
  // skip slots without a criterion, so nothing else changes.
  const int year_line = database_info(s.database_id).year_line;
  if (year_line > form.highest_slot) form.highest_slot = static_cast<uint8_t>(year_line);
  for (int j = 0; j <= form.highest_slot; ++j) fold_for_match(form.folded[j], form.slots[j]);

  s.cursor = SearchCursor{};
  close_data_file(s.data, s.files);
  forget_memo_block(s.memo);
  clear_hits(s.hits, s.largest_count);
  put_text(s, "\n");
  if (usable) {
    index_search(s);
  } else {
    sequential_search(s);
  }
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
