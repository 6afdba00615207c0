// Record windows shared by the sequential search and the keyword search.
#include "search/record_window.h"

#include <algorithm>

#include "search/search_run.h"
#include "text/text.h"
#include "session/session.h"
#include "text/decimal.h"

namespace veldor {
namespace {

constexpr int kSlots = static_cast<int>(kRecordsPerFile);

// Reads up to kRecordBufferSize bytes at `offset` into the record buffer with one read
// call and puts a 0 byte behind them. Returns true when the window reaches the end of
// the file, which the read tells by asking for one byte more (it lands where the 0 byte
// goes); in a file of known size it asks for no more than the file holds. A failed read
// holds nothing.
bool read_window(Session& s, Handle h, off_t size, int32_t offset) {
  DataFileState& d = s.data;
  char* buffer = d.buffer.get();
  d.held = 0;
  bool at_end = true;
  if (h != kNoHandle && offset >= 0) {
    const IoResult r =
        s.files.read_at(h, buffer, bytes_to_read(size, offset, kRecordBufferSize + 1), offset);
    if (r.bytes > 0) d.held = static_cast<size_t>(r.bytes);
    if (d.held > kRecordBufferSize) {
      d.held = kRecordBufferSize;
      at_end = false;
    }
  }
  buffer[d.held] = '\0';
  return at_end;
}

// The last slot from `first` on whose record starts inside the window; one less when
// the window does not reach the end of the file, as that record may be cut off.
int window_last(const Session& s, const int32_t* offsets, int first, int32_t base, bool at_end) {
  int last = first - 1;
  for (int i = first; i < kSlots; ++i) {
    if (static_cast<uint32_t>(offsets[i]) - static_cast<uint32_t>(base) < s.data.held) last = i;
  }
  return at_end ? last : last - 1;
}

void set_window(SearchCursor& c, int first, int last, int32_t base) {
  c.window_first = static_cast<uint8_t>(first);
  c.window_last = static_cast<int8_t>(last);
  c.window_offset = base;
}

// For each slot, the smallest offset of the file above its own, the offsets read as
// unsigned 32-bit numbers (so that -1 and other negative ones come last). A valid header
// has them in order: each slot's successor is then the next greater one behind it.
// Otherwise the offsets are sorted first and each slot's successor looked up among them.
void find_next_starts(const int32_t* offsets, uint32_t* next) {
  uint32_t sorted[kSlots];
  for (int i = 0; i < kSlots; ++i) sorted[i] = static_cast<uint32_t>(offsets[i]);
  constexpr uint32_t kNone = 0xFFFFFFFFu;
  if (std::is_sorted(sorted, sorted + kSlots)) {
    next[kSlots - 1] = kNone;
    for (int i = kSlots - 2; i >= 0; --i)
      next[i] = sorted[i + 1] > sorted[i] ? sorted[i + 1] : next[i + 1];
    return;
  }
  std::sort(sorted, sorted + kSlots);
  for (int i = 0; i < kSlots; ++i) {
    const uint32_t* above =
        std::upper_bound(sorted, sorted + kSlots, static_cast<uint32_t>(offsets[i]));
    next[i] = above == sorted + kSlots ? kNone : *above;
  }
}

}  // namespace

void read_first_window(Session& s, Handle h, off_t size, SearchCursor& c, int32_t* offsets) {
  c.file_size = size;
  const bool at_end = read_window(s, h, size, 0);
  parse_header(s.data.buffer.get(), s.data.held, offsets);
  find_next_starts(offsets, c.next_start);
  set_window(c, 0, window_last(s, offsets, 0, 0, at_end), 0);
}

RecordSpan window_record_read(Session& s, Handle h, SearchCursor& c, const int32_t* offsets,
                              int slot) {
  char* buffer = s.data.buffer.get();
  const int32_t offset = offsets[slot];
  if (offset < 0) {
    char* end = buffer + s.data.held;
    return {end, end, end};
  }
  uint32_t start = static_cast<uint32_t>(offset) - static_cast<uint32_t>(c.window_offset);
  if (slot > c.window_last || start >= s.data.held) {
    // The window that begins with this record. A record longer than the window is
    // tested on what the window holds of it, and the next record gets a window again.
    const bool at_end = read_window(s, h, c.file_size, offset);
    int last = window_last(s, offsets, slot, offset, at_end);
    if (last < slot) last = slot;
    set_window(c, slot, last, offset);
    start = 0;
  }
  char* end = buffer + s.data.held;
  if (start >= s.data.held) return {end, end, end};  // the file does not hold it
  return window_span(s, c, slot, start);
}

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
