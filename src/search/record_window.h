// Record windows: the searches read a data file through the shared record buffer in
// windows of up to kRecordBufferSize bytes, one read call each, and test every record
// while it lies inside the window. A record too long for a window is taken from its
// first kRecordBufferSize bytes; a record the file does not hold is an empty record.
#pragma once

#include <cstdint>

#include "platform/files.h"

namespace veldor {

struct Session;
struct SearchCursor;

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

// The record in `slot`, reading the window that begins with it when it does not lie
// inside the current one.
// REQUIRES: read_first_window for this file; slots are asked for in ascending order.
[[nodiscard]] RecordSpan window_record(Session& s, Handle h, SearchCursor& c,
                                       const int32_t* offsets, int slot);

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
