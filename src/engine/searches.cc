// The searches: the sequential search, which reads every data file in record windows;
// the index search, which reads the index files of the criteria's fields line by line in
// step, one line per record; the keyword search, one keyword in the whole text of every
// record, exact (blanks and line ends ignored) or loose (folded as the field search folds).
#include "engine/searches.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "engine/searches_texts.h"
#include "platform/line_reader.h"
#include "store/index_names.h"
#include "text/decimal.h"
#include "text/fold_engine.h"
#include "text/format.h"
#include "text/spelling_filter.h"
#include "text/stripped_match.h"
#include "text/text.h"

namespace veldor {

void HitListSink::hit(uint8_t file_number, uint8_t slot, uint16_t key) {
  if (sorted_) {
    append_keyed_hit(hits_, file_number, slot, key);
  } else {
    append_hit(hits_, file_number, slot);
  }
}

// In key order once, at the end: the list that storing each hit in key order as it is
// found gives, without moving the list for every hit.
void HitListSink::finish() {
  if (sorted_) sort_hits_by_key(hits_);
}

namespace {

constexpr size_t kLineSize = 1001;       // one extracted line and its terminator
constexpr size_t kIndexLineSize = 1001;  // longest index line kept; longer ones are cut
constexpr off_t kLongestLine = 1002;     // a folded field of at most 1000 bytes and CR LF

static_assert(kRecordBufferReach >= kLineStartReach, "the window has the room line_start reads");

// The sort key of a record for the hit list: year_key of the leading decimal value of the
// database's year line; 0 for the databases whose hits stay in record order.
uint16_t record_sort_key(uint8_t database_id, const RecordSpan& record) {
  const int key_line = database_info(database_id).year_line;
  if (key_line < 0) return 0;
  // Read in place: a window's record has the window's room behind it for the blocks.
  const auto held = static_cast<std::size_t>(record.end - record.text);
  const std::size_t start =
      search_loops().line_start(record.text, held, static_cast<unsigned>(key_line));
  return year_key(record_line_number(record.text, held, start));
}

// ---- the sequential search -------------------------------------------------------------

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

// Where the sequential search stands: the data file and the slot to test next.
struct SearchCursor {
  uint16_t file_number = 0;
  uint16_t slot = 0;
};

// True when record `slot` passes every criterion; stops at the first that fails. Only
// the lines whose slot holds a criterion are extracted and folded.
bool record_matches(const SearchScope& scope, const SearchForm& form, const RecordSpan& record,
                    int slot, int memo, LineFilters& filters) {
  char* const line = filters.line;
  for (int k = 0; k < filters.count; ++k) {
    const int j = filters.slots[static_cast<size_t>(k)];
    const char* criterion = form.folded[j];
    if (j == memo) {
      char text[kMemoMaxText + 1];
      scope.memo.copy_text(slot, text);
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
void open_search_file(SearchScope& scope, RecordWalker& walker, int number,
                      const OpenedFile& file) {
  DataFileState& d = scope.data;
  d.handle = file.handle;
  d.size = file.size;
  if (d.handle != kNoHandle) d.stream.attach(&scope.files, d.handle);
  d.open_number = static_cast<uint8_t>(number + 1);
  walker.start(d.handle, d.size);
}

bool memo_criterion(const SearchForm& form, int memo) {
  return memo >= 0 && memo <= form.highest_slot && form.folded[memo][0] != '\0';
}

// Tests records from the cursor on; returns 1 after handing one hit to the sink, 0 when
// no data file is left.
int sequential_search_step(SearchScope& scope, const SearchForm& form, SearchCursor& c,
                           RecordWalker& walker, LineFilters& filters, SearchSink& sink) {
  const int memo = memo_slot(scope.database_id);
  const DatabaseFiles db = scope.database_files();
  for (;;) {
    if (scope.data.open_number == 0) {
      OpenedFile file;
      while (c.file_number <= kLastFileNumber &&
             !(file = find_data_file(db, c.file_number)).found) {
        ++c.file_number;
      }
      if (c.file_number > kLastFileNumber) return 0;
      if (file.handle == kNoHandle) sink.unreadable(static_cast<uint8_t>(c.file_number));
      open_search_file(scope, walker, c.file_number, file);
      c.slot = 0;
      if (memo_criterion(form, memo)) load_memo_block(scope.memo, scope.files, c.file_number);
      if (!filters.chosen) {  // each filter's probe picked on the first window's records
        for (std::unique_ptr<SpellingFilter>& f : filters.of)
          if (f) f->choose(walker.window(), walker.held());
        filters.chosen = true;
      }
    }
    if (c.slot >= kRecordsPerFile) {
      close_data_file(scope.data, scope.files);
      forget_memo_block(scope.memo);
      ++c.file_number;
      sink.progress(format(texts::kSequentialProgress, c.file_number, sink.count()));
      continue;
    }
    const int slot = c.slot++;
    const RecordSpan record = walker.record(slot);
    if (!record_matches(scope, form, record, slot, memo, filters)) continue;
    sink.hit(static_cast<uint8_t>(c.file_number), static_cast<uint8_t>(slot),
             record_sort_key(scope.database_id, record));
    return 1;
  }
}

// ---- the index search ------------------------------------------------------------------

// True when an index file is no longer than its lines can be: the count line and one line
// per record, each of at most 1000 bytes and its line end. A longer one is damaged (a hole
// of zero bytes where a line should end, say) and would take ages to read.
bool fits_its_records(off_t size, uint16_t count) {
  return size >= 0 && size <= kLongestLine * (static_cast<off_t>(count) + 1);
}

bool holds_criterion(const char* slot) { return slot[0] != '\0'; }

// The next line without its line end, at most kIndexLineSize bytes of it (a longer one
// is passed over to its end, so every file advances by exactly one line), up to its first
// zero byte; zero-terminated. At the end of the file the line is empty.
std::string_view read_index_line(LineReader& reader) {
  const std::string_view line = reader.next_line(kIndexLineSize);
  return {line.data(), strnlen(line.data(), line.size())};
}

struct IndexFiles {
  std::array<Handle, kCriterionSlots> handles;
  std::array<LineReader, kCriterionSlots> readers;

  IndexFiles() { handles.fill(kNoHandle); }
};

void close_all(Files& files, IndexFiles& index) {
  for (int k = 0; k < kCriterionSlots; ++k) {
    if (index.handles[k] == kNoHandle) continue;
    files.close(index.handles[k]);
    index.handles[k] = kNoHandle;
  }
}

// ---- the keyword search ----------------------------------------------------------------

// The sort key of a record whose last byte has been replaced by the end of its text: read
// from the record as the file holds it, that byte put back for the moment.
uint16_t sort_key_as_read(uint8_t database_id, const RecordSpan& record, char* last, char saved) {
  if (last != nullptr) *last = saved;
  const uint16_t key = record_sort_key(database_id, record);
  if (last != nullptr) *last = '\0';
  return key;
}

// Tests every record of data file `number`, transforming each in place inside the window
// (the window is read afresh for every file, so nothing else sees the changed text). A
// loose search first looks at the raw record with the spelling filter (chosen on the
// first window it sees) and folds only the records that it cannot tell. The sort key is
// read only for a hit, or before the text is changed. The loose search passes its filter and
// a null `exact`; the exact search a null `filter` and its exact test (whose probe is also
// chosen on the first window).
void search_file(SearchScope& scope, const char* keyword, int number, const OpenedFile& file,
                 SpellingFilter* filter, StrippedMatch* exact, SearchSink& sink) {
  const bool loose = filter != nullptr;
  const uint8_t id = scope.database_id;
  const Handle h = file.handle;
  RecordWalker walker(scope.files, scope.data, scope.data.offsets);
  walker.start(h, file.size);
  if (loose && !filter->chosen()) filter->choose(walker.window(), walker.held());
  if (!loose && !exact->chosen() && walker.held() > 0)
    exact->choose(walker.window(), walker.held());
  const bool exact_keeps_text = !loose && exact->keeps_text();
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
        key = sort_key_as_read(id, record, last, saved);
        keyed = true;
        const char* folded_end = fold_for_match_end(text, text);
        matched = match_pattern(text, static_cast<std::size_t>(folded_end - text), keyword);
      } else {
        matched = told == RecordTest::kMatch ? 1 : 0;
      }
    } else {
      if (!exact_keeps_text) {
        key = sort_key_as_read(id, record, last, saved);
        keyed = true;
      }
      matched = exact->match(text, record.end);  // as strip then match_pattern
    }
    if (matched != 0) {
      if (!keyed) key = sort_key_as_read(id, record, last, saved);
      sink.hit(static_cast<uint8_t>(number), static_cast<uint8_t>(slot), key);
    }
  }
  if (h != kNoHandle) scope.files.close(h);
}

}  // namespace

bool prepare_field_search(SearchForm& form, uint8_t database_id) {
  form.highest_slot = 0;
  bool any = false;
  for (int i = 0; i < kCriterionSlots; ++i) {
    if (form.slots[i][0] == '\0') continue;
    any = true;
    form.highest_slot = static_cast<uint8_t>(i);
  }
  if (!any) return false;
  // HighestSlot reaches at least the year line, so its slot is folded too; the searches
  // skip slots without a criterion, so nothing else changes.
  const int year_line = database_info(database_id).year_line;
  if (year_line > form.highest_slot) form.highest_slot = static_cast<uint8_t>(year_line);
  for (int j = 0; j <= form.highest_slot; ++j) fold_for_match(form.folded[j], form.slots[j]);
  return true;
}

bool index_search_usable(const SearchScope& scope, const SearchForm& form, IndexUse use) {
  const int memo = memo_slot(scope.database_id);
  const char* prefix = database_info(scope.database_id).prefix;
  const auto usable = [&](int field) {
    if (!scope.files.regular_exists(scope.data_dir, index_file_name(prefix, field))) return false;
    return use == IndexUse::kPresent ||
           !index_is_stale(scope.database_files(), field, scope.record_count);
  };
  for (int k = 0; k < kCriterionSlots; ++k) {
    if (k == memo || !holds_criterion(form.slots[k])) continue;
    if (!usable(k + 1)) return false;
  }
  const int year = year_field(scope.database_id);
  return year == 0 || usable(year);
}

void sequential_search(SearchScope& scope, const SearchForm& form, SearchSink& sink) {
  LineFilters filters;
  const int memo = memo_slot(scope.database_id);
  for (int j = 0; j <= form.highest_slot && j < kCriterionSlots; ++j) {
    if (form.folded[j][0] == '\0') continue;
    filters.slots[static_cast<size_t>(filters.count++)] = j;
    if (j != memo) {
      filters.of[static_cast<size_t>(j)] = std::make_unique<SpellingFilter>(
          kMatchFoldTable, match_fold_engine(), form.folded[j]);
    }
  }
  SearchCursor cursor;
  RecordWalker walker(scope.files, scope.data, scope.data.offsets);
  while (sequential_search_step(scope, form, cursor, walker, filters, sink) != 0) {
  }
  sink.finish();
}

void index_search(SearchScope& scope, const SearchForm& form, SearchSink& sink) {
  const uint8_t id = scope.database_id;
  const int memo = memo_slot(id);
  const int year_slot = year_field(id) - 1;  // -1: no year field
  const int highest = std::min<int>(form.highest_slot, kCriterionSlots - 1);
  const char* prefix = database_info(id).prefix;

  // The slots to read, in test order: 0 to HighestSlot, then the year slot above it.
  int order[kCriterionSlots + 1];
  int order_size = 0;
  for (int k = 0; k <= highest; ++k) order[order_size++] = k;
  if (year_slot > highest) order[order_size++] = year_slot;

  IndexFiles files;
  for (int i = 0; i < order_size; ++i) {
    const int k = order[i];
    const bool criterion = k <= highest && holds_criterion(form.folded[k]);
    if (k == memo || (!criterion && k != year_slot)) continue;
    const std::string name = index_file_name(prefix, k + 1);
    const OpenedFile file = scope.files.open_found(scope.data_dir, name);
    const Handle h = file.handle;
    if (h == kNoHandle || !fits_its_records(file.size, scope.record_count)) {
      // An index file gone since the search was chosen, or a damaged one: read the data
      // files instead.
      if (h != kNoHandle) scope.files.close(h);
      close_all(scope.files, files);
      sequential_search(scope, form, sink);
      return;
    }
    files.handles[k] = h;
    files.readers[k].attach(&scope.files, h);
    (void)read_index_line(files.readers[k]);  // the record count
  }

  // The slots each record is tested on, in test order: those with an open index file,
  // and the memo slot when it holds a criterion.
  int active[kCriterionSlots + 1];
  int active_size = 0;
  for (int i = 0; i < order_size; ++i) {
    const int k = order[i];
    const bool criterion = k <= highest && holds_criterion(form.folded[k]);
    if (k == memo ? criterion : files.handles[k] != kNoHandle) active[active_size++] = k;
  }

  const uint16_t count = scope.record_count;
  const auto exist = existing_data_files(scope.database_files());
  char memo_text[kMemoEntrySize + 1];
  int serial = 0;
  for (uint16_t n = 0; n < count; ++n, ++serial) {
    if (n % kRecordsPerFile == 0) {
      while (serial / 100 <= kLastFileNumber && !exist[static_cast<size_t>(serial / 100)]) {
        serial += 100;
      }
      if (serial / 100 > kLastFileNumber) break;  // data files have vanished
      sink.progress(format(texts::kIndexSearchProgress, n, sink.count()));
    }
    const uint8_t file_number = static_cast<uint8_t>(serial / 100);
    const uint8_t slot = static_cast<uint8_t>(serial % 100);
    bool match = true;
    uint16_t key = 0;
    for (int i = 0; i < active_size; ++i) {
      const int k = active[i];
      const bool criterion = k <= highest && holds_criterion(form.folded[k]);
      if (k == memo) {
        if (!match) continue;
        if (scope.memo.loaded != file_number + 1)
          load_memo_block(scope.memo, scope.files, file_number);
        scope.memo.copy_text(slot, memo_text);
        if (match_pattern(memo_text, form.folded[k]) == 0) match = false;
        continue;
      }
      const std::string_view line = read_index_line(files.readers[k]);
      if (criterion && match && match_pattern(line.data(), line.size(), form.folded[k]) == 0) {
        match = false;
      }
      if (k == year_slot) key = leading_number(line.data());
    }
    if (match) sink.hit(file_number, slot, year_slot >= 0 ? year_key(key) : 0);
  }
  sink.finish();
  sink.progress(format(texts::kIndexSearchProgress, count, sink.count()));
  close_all(scope.files, files);
}

void search_fields(SearchScope& scope, const SearchForm& form, IndexUse use, SearchSink& sink) {
  if (index_search_usable(scope, form, use)) {
    index_search(scope, form, sink);
  } else {
    sequential_search(scope, form, sink);
  }
}

void prepare_keyword(SearchForm& form, bool loose) {
  char* keyword = form.folded[kKeywordSlot];
  if (loose) {
    fold_for_match(keyword, form.slots[kKeywordSlot]);
  } else {
    strip_blanks(keyword, form.slots[kKeywordSlot]);
  }
}

void keyword_search(SearchScope& scope, const SearchForm& form, bool loose, SearchSink& sink) {
  const char* keyword = form.folded[kKeywordSlot];
  // Only the loose search folds, so only it needs the match table's engine and a filter.
  std::optional<SpellingFilter> filter;
  std::optional<StrippedMatch> exact;
  if (loose) {
    filter.emplace(kMatchFoldTable, match_fold_engine(), keyword);
  } else {
    exact.emplace(keyword);
  }
  const DatabaseFiles db = scope.database_files();
  for (int f = 0; f <= kLastFileNumber; ++f) {
    const OpenedFile file = find_data_file(db, f);
    if (!file.found) continue;
    if (file.handle == kNoHandle) sink.unreadable(static_cast<uint8_t>(f));
    search_file(scope, keyword, f, file, filter ? &*filter : nullptr, exact ? &*exact : nullptr,
                sink);
    sink.progress(format(texts::kKeywordProgress, f + 1, sink.count()));
  }
  sink.finish();
}

}  // namespace veldor
