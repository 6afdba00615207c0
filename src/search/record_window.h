// Record windows: the searches read a data file through the shared record buffer in
// windows of up to kRecordBufferSize bytes, one read call each, and test every record
// while it lies inside the window. A record too long for a window is taken from its
// first kRecordBufferSize bytes; a record the file does not hold is an empty record.
#pragma once

#include <cstdint>

#include "platform/files.h"
#include "session/session.h"

namespace veldor {

// The text of one record inside the record buffer: `text` is its first byte, `next` the
// nearest record start behind it (or the end of the bytes held), `end` the end of the
// bytes held, where a 0 byte stands. Only an empty record has text == next (== end).
struct RecordSpan {
  char* text;
  char* next;
  char* end;
};

// Reads the first window of the data file open on `h` (kNoHandle: a file that could not
// be opened) into the record buffer, parses the header into `offsets` and sets the
// window bounds of the cursor. A file that cannot be read gives 100 empty records.
// `size` is the file's size when it was opened (-1: not known); no window asks for bytes
// beyond it.
void read_first_window(Session& s, Handle h, off_t size, SearchCursor& c, int32_t* offsets);

// The record in `slot` when it does not lie inside the current window (or is missing):
// reads the window that begins with it. window_record's way for the few records that
// need more than the current window.
[[nodiscard]] RecordSpan window_record_read(Session& s, Handle h, SearchCursor& c,
                                            const int32_t* offsets, int slot);

// The nearest record start in (start, held), or held when there is none: the smallest
// offset above the record's own, when it lies inside the window. With d = next - (start +
// 1), the wrapping difference to the window's base, it does exactly when d is below held
// - (start + 1); a start beyond the window, or none (0xFFFFFFFF), gives a larger d.
// REQUIRES: start < held.
inline uint32_t nearest_start_behind(const SearchCursor& c, int slot, uint32_t start,
                                     std::size_t held) {
  const uint32_t from = static_cast<uint32_t>(c.window_offset) + start + 1;
  const uint32_t d = c.next_start[slot] - from;
  const uint32_t room = static_cast<uint32_t>(held) - (start + 1);
  return start + 1 + (d < room ? d : room);
}

// The record in `slot` that starts at `start` inside the current window. It ends where
// the nearest record start behind it lies: in a valid file the next slot's, in a damaged
// one perhaps another, so that changing a record in place never runs on over a record
// that is still to be tested. REQUIRES: start < the bytes held.
inline RecordSpan window_span(Session& s, const SearchCursor& c, int slot, uint32_t start) {
  char* const buffer = s.data.buffer.get();
  return {buffer + start, buffer + nearest_start_behind(c, slot, start, s.data.held),
          buffer + s.data.held};
}

// The record in `slot`, reading the window that begins with it when it does not lie
// inside the current one. Inline for the records that lie inside it, nearly all.
// REQUIRES: read_first_window for this file; slots are asked for in ascending order.
[[nodiscard]] inline RecordSpan window_record(Session& s, Handle h, SearchCursor& c,
                                              const int32_t* offsets, int slot) {
  const int32_t offset = offsets[slot];
  const uint32_t start = static_cast<uint32_t>(offset) - static_cast<uint32_t>(c.window_offset);
  if (offset < 0 || slot > c.window_last || start >= s.data.held)
    return window_record_read(s, h, c, offsets, slot);
  return window_span(s, c, slot, start);
}

// The sort key of a record for the hit list: year_key of the leading decimal value of the
// database's year line; 0 for the databases whose hits stay in record order.
[[nodiscard]] uint16_t record_sort_key(Session& s, const RecordSpan& record);

// Stores a hit for a search that puts its hits in key order once, at its end, with
// finish_hits (the databases sorted by year; the others keep the order found): the list
// that storing each hit in key order as it is found gives, without moving the list for
// every hit.
void store_hit_for_later(Session& s, uint8_t file_number, uint8_t slot, uint16_t key);
void finish_hits(Session& s);

}  // namespace veldor
