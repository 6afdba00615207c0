// Index search: reads the index files of the criteria's fields (and of the year field)
// line by line in step, one line per record, instead of the data files.
#include "search/index_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "platform/line_reader.h"
#include "search/index_search_texts.h"
#include "search/search_run.h"
#include "text/text.h"
#include "session/session.h"
#include "store/index_names.h"
#include "text/decimal.h"

namespace veldor {
namespace {

constexpr size_t kIndexLineSize = 1001;  // longest line kept; longer ones are cut
constexpr off_t kLongestLine = 1002;     // a folded field of at most 1000 bytes and CR LF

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

void close_all(Session& s, IndexFiles& files) {
  for (int k = 0; k < kCriterionSlots; ++k) {
    if (files.handles[k] == kNoHandle) continue;
    s.files.close(files.handles[k]);
    files.handles[k] = kNoHandle;
  }
}

}  // namespace

bool index_search_usable(Session& s, IndexUse use) {
  const int memo = memo_slot(s.database_id);
  const char* prefix = s.database().prefix;
  const auto usable = [&](int field) {
    if (!s.files.regular_exists(s.data_dir, index_file_name(prefix, field))) return false;
    return use == IndexUse::kPresent ||
           !index_is_stale(s.database_files(), field, s.current_count());
  };
  for (int k = 0; k < kCriterionSlots; ++k) {
    if (k == memo || !holds_criterion(s.form.slots[k])) continue;
    if (!usable(k + 1)) return false;
  }
  const int year = year_field(s.database_id);
  return year == 0 || usable(year);
}

void index_search(Session& s) {
  const int memo = memo_slot(s.database_id);
  const int year_slot = year_field(s.database_id) - 1;  // -1: no year field
  const int highest = std::min<int>(s.form.highest_slot, kCriterionSlots - 1);
  const bool sorted = year_slot >= 0;

  // The slots to read, in test order: 0 to HighestSlot, then the year slot above it.
  int order[kCriterionSlots + 1];
  int order_size = 0;
  for (int k = 0; k <= highest; ++k) order[order_size++] = k;
  if (year_slot > highest) order[order_size++] = year_slot;

  IndexFiles files;
  for (int i = 0; i < order_size; ++i) {
    const int k = order[i];
    const bool criterion = k <= highest && holds_criterion(s.form.folded[k]);
    if (k == memo || (!criterion && k != year_slot)) continue;
    const std::string name = index_file_name(s.database().prefix, k + 1);
    const OpenedFile file = s.files.open_found(s.data_dir, name);
    const Handle h = file.handle;
    if (h == kNoHandle || !fits_its_records(file.size, s.current_count())) {
      // An index file gone since the search was chosen, or a damaged one: read the data
      // files instead.
      if (h != kNoHandle) s.files.close(h);
      close_all(s, files);
      sequential_search(s);
      return;
    }
    files.handles[k] = h;
    files.readers[k].attach(&s.files, h);
    (void)read_index_line(files.readers[k]);  // the record count
  }

  // The slots each record is tested on, in test order: those with an open index file,
  // and the memo slot when it holds a criterion.
  int active[kCriterionSlots + 1];
  int active_size = 0;
  for (int i = 0; i < order_size; ++i) {
    const int k = order[i];
    const bool criterion = k <= highest && holds_criterion(s.form.folded[k]);
    if (k == memo ? criterion : files.handles[k] != kNoHandle) active[active_size++] = k;
  }

  const uint16_t count = s.current_count();
  const auto exist = existing_data_files(s.database_files());
  char memo_text[kMemoEntrySize + 1];
  int serial = 0;
  for (uint16_t n = 0; n < count; ++n, ++serial) {
    if (n % kRecordsPerFile == 0) {
      while (serial / 100 <= kLastFileNumber && !exist[static_cast<size_t>(serial / 100)]) {
        serial += 100;
      }
      if (serial / 100 > kLastFileNumber) break;  // data files have vanished
      put_screen(s, format(texts::kIndexSearchProgress, n, s.hits.hit_count));
    }
    const uint8_t file_number = static_cast<uint8_t>(serial / 100);
    const uint8_t slot = static_cast<uint8_t>(serial % 100);
    bool match = true;
    uint16_t key = 0;
    for (int i = 0; i < active_size; ++i) {
      const int k = active[i];
      const bool criterion = k <= highest && holds_criterion(s.form.folded[k]);
      if (k == memo) {
        if (!match) continue;
        if (s.memo.loaded != file_number + 1) load_memo_block(s.memo, s.files, file_number);
        s.memo.copy_text(slot, memo_text);
        if (match_pattern(memo_text, s.form.folded[k]) == 0) match = false;
        continue;
      }
      const std::string_view line = read_index_line(files.readers[k]);
      if (criterion && match && match_pattern(line.data(), line.size(), s.form.folded[k]) == 0) {
        match = false;
      }
      if (k == year_slot) key = leading_number(line.data());
    }
    if (!match) continue;
    if (sorted) {
      add_hit_sorted(s.hits, file_number, slot, year_key(key));
    } else {
      append_hit(s.hits, file_number, slot);
    }
  }
  put_screen(s, format(texts::kIndexSearchProgress, count, s.hits.hit_count));
  close_all(s, files);
}

}  // namespace veldor
