// The record walker: every reader of data file records goes through it, and it alone
// finds where a record ends. The searches and the index builder walk a file's 100 records
// through the record buffer in windows of up to kRecordBufferSize bytes, one read call
// each, and see every record while it lies inside the window; a record too long for a
// window is taken from its first kRecordBufferSize bytes, a record the file does not hold
// is an empty record. The data tool takes whole records (whole_record_limit, record_text).
//
// Where a record ends depends on who reads it:
// - the field search and the index builder cut lines out of the bytes the window holds
//   from the record's start on (RecordSpan::text to RecordSpan::end);
// - the keyword search ends a record at the nearest record start behind it, the smallest
//   offset of the window's records greater than its own, or the end of the bytes held
//   (RecordSpan::next); a following slot that is -1 or points at or before the record
//   does not end it;
// - the data tool ends a whole record at the nearest record start behind it in the file,
//   or the file's end, and at its terminator line before that (record_text).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/files.h"
#include "store/data_file.h"

namespace veldor {

// The text of one record inside the record buffer: `text` is its first byte, `next` the
// nearest record start behind it (or the end of the bytes held), `end` the end of the
// bytes held, where a 0 byte stands. Only an empty record has text == next (== end).
struct RecordSpan {
  char* text;
  char* next;
  char* end;
};

// Where a walk through one data file stands: the window held and the record starts.
struct RecordWindow {
  uint8_t first = 0;    // the first slot whose record the window holds
  int8_t last = -1;     // the last one (-1: none)
  int32_t offset = 0;   // the window's place in the file
  off_t file_size = -1; // the file's size when it was opened (-1: not known)
  // For each slot, the smallest record offset above its own (as unsigned 32-bit numbers;
  // 0xFFFFFFFF when there is none), worked out once a file.
  uint32_t next_start[kRecordsPerFile] = {};
};

// Walks the records of one data file in slot order through the record buffer of `data`;
// the header's offsets go into `offsets`. The file is read through `files` on a handle, or
// taken from bytes held in memory (the data tool's files read whole); the windows are the
// same either way.
class RecordWalker {
 public:
  RecordWalker(Files& files, DataFileState& data, int32_t* offsets)
      : files_(&files), data_(data), offsets_(offsets) {}
  // A walker for files held in memory only (start(bytes)).
  RecordWalker(DataFileState& data, int32_t* offsets) : data_(data), offsets_(offsets) {}
  RecordWalker(const RecordWalker&) = delete;
  RecordWalker& operator=(const RecordWalker&) = delete;

  // Reads the first window of the data file open on `h` (kNoHandle: a file that could not
  // be opened) and parses the header. REQUIRES: a walker made with files. A file that cannot be read gives 100 empty records.
  // `size` is the file's size when it was opened (-1: not known); no window asks for bytes
  // beyond it.
  void start(Handle h, off_t size);
  // The same over the whole file's bytes, which must outlive the walk.
  void start(std::string_view bytes);

  // The record in `slot`, reading the window that begins with it when it does not lie
  // inside the current one. Inline for the records that lie inside it, nearly all.
  // REQUIRES: start for this file; slots are asked for in ascending order.
  [[nodiscard]] RecordSpan record(int slot) {
    const int32_t offset = offsets_[slot];
    const uint32_t start = static_cast<uint32_t>(offset) - static_cast<uint32_t>(window_.offset);
    if (offset < 0 || slot > window_.last || start >= data_.held) return record_read(slot);
    return span(slot, start);
  }

  // The bytes of the current window.
  [[nodiscard]] const char* window() const { return data_.buffer.get(); }
  [[nodiscard]] size_t held() const { return data_.held; }
  [[nodiscard]] const RecordWindow& place() const { return window_; }

 private:
  // The nearest record start in (start, held), or held when there is none: the smallest
  // offset above the record's own, when it lies inside the window. With d = next - (start +
  // 1), the wrapping difference to the window's base, it does exactly when d is below held
  // - (start + 1); a start beyond the window, or none (0xFFFFFFFF), gives a larger d.
  // REQUIRES: start < held.
  [[nodiscard]] uint32_t nearest_start_behind(int slot, uint32_t start) const {
    const uint32_t from = static_cast<uint32_t>(window_.offset) + start + 1;
    const uint32_t d = window_.next_start[slot] - from;
    const uint32_t room = static_cast<uint32_t>(data_.held) - (start + 1);
    return start + 1 + (d < room ? d : room);
  }
  // The record in `slot` that starts at `start` inside the current window. It ends where
  // the nearest record start behind it lies: in a valid file the next slot's, in a damaged
  // one perhaps another, so that changing a record in place never runs on over a record
  // that is still to be tested. REQUIRES: start < the bytes held.
  [[nodiscard]] RecordSpan span(int slot, uint32_t start) const {
    char* const buffer = data_.buffer.get();
    return {buffer + start, buffer + nearest_start_behind(slot, start), buffer + data_.held};
  }
  // record's way for the few records that need more than the current window.
  [[nodiscard]] RecordSpan record_read(int slot);
  // The first window, the header's offsets and the record starts of the file begun.
  void read_header();
  bool read_window(int32_t offset);
  void set_window(int first, int last, int32_t base);
  int last_in_window(int first, int32_t base, bool at_end) const;

  Files* files_ = nullptr;
  DataFileState& data_;
  int32_t* offsets_;
  Handle handle_ = kNoHandle;
  std::string_view bytes_;
  bool in_memory_ = false;
  RecordWindow window_;
};

// The end of the whole record that starts at `offset` in a data file of `size` bytes: the
// nearest record start behind it, or the file's end. REQUIRES: 0 <= offset.
[[nodiscard]] size_t whole_record_limit(const int32_t offsets[kRecordsPerFile], size_t offset,
                                        size_t size);

// The text of record `slot` of a data file as the data tool reads it: from its offset up
// to and including its terminator line, or to the next record or the file's end. Empty
// for a slot pointing nowhere (-1, into the header, or at or beyond the file's end).
[[nodiscard]] std::string_view record_text(std::string_view bytes,
                                           const int32_t offsets[kRecordsPerFile], int slot);

// Where the first terminator line of a record text (a line beginning with "--") stands:
// `before` is its start, `through` the end of its line end; both are text.size() when the
// text has none.
struct TerminatorPlace {
  size_t before;
  size_t through;
};
[[nodiscard]] TerminatorPlace find_terminator(std::string_view text);

}  // namespace veldor
