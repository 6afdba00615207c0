// search and export: the program's own field and keyword searches driven from the command
// line, and records written out as UTF-8 text, TSV, JSON Lines or CSV. The searches run on
// a session of the program whose console discards what the screens would show; nothing is
// ever written into the data directory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/utf8_output.h"

namespace veldor {
struct Session;
}

namespace veldor::data_tool {

// English names of a database's record fields (its field lines), by line: the names of
// the columns and keys of the output, and of the search criteria.
[[nodiscard]] const char* field_name(uint8_t database_id, int line);
// The name of form line n (1 to form_line_count): that of the record field its slot
// holds, or "memo" for the MEMO line.
[[nodiscard]] const char* form_line_name(uint8_t database_id, int n);
// The form line a criterion option names: an English name or a form line number; 0 when
// the database has no such line.
[[nodiscard]] int find_form_line(uint8_t database_id, std::string_view name);
// The search part of the usage, with every database's form line names.
void print_search_usage(std::FILE* out);

// One record as it is written out, in Shift-JIS: its field lines (as many as the
// database has; missing ones empty), free lines, body lines (terminator left out) and
// memo.
struct Record {
  uint8_t file_number = 0;
  uint8_t slot = 0;
  std::vector<std::string> fields;
  std::vector<std::string> free_lines;
  std::vector<std::string> body;
  std::string memo;
};

// Reads whole records of the current database through the session's open data file,
// into the record buffer, one window of up to 50000 bytes at a time: records read in
// order share a window. A record is what `unpack` prints for it: from its offset to its
// terminator line, to the next record's start or to the end of the file; a slot that
// points nowhere, or a file that cannot be read, gives an empty record.
// REQUIRES: nothing else reads into the record buffer between two calls.
class RecordReader {
 public:
  explicit RecordReader(Session& s) : s_(s) {}
  void read(uint8_t file_number, uint8_t slot, Record& out);

 private:
  std::string_view record_bytes(uint8_t slot);

  Session& s_;
  int64_t file_size_ = -1;
  int64_t window_offset_ = 0;
  bool window_valid_ = false;
};

enum class Format : uint8_t { kText, kTsv, kJson, kCsv };

// Writes hits or records to standard output in one format, UTF-8.
class RecordWriter {
 public:
  // `terminal`: standard output is a terminal, so that text lines pad the characters of
  // ambiguous width as the program's console does for a terminal that shows them narrow.
  RecordWriter(Format format, uint8_t database_id, bool terminal);

  // The header line of TSV and CSV (nothing for the other formats).
  void header();
  // A text line: the serial and the columns of the program's result-list line.
  void list_line(uint8_t file_number, uint8_t slot, std::string_view sjis_line);
  void record(const Record& r);
  // Writes out what is buffered; false when any write to standard output failed.
  [[nodiscard]] bool finish();

 private:
  const std::string& utf8(std::string_view sjis);
  void put(std::string_view bytes);

  Format format_;
  uint8_t database_id_;
  Utf8Output converter_;
  std::string converted_;
  std::string out_;
  bool failed_ = false;
};

}  // namespace veldor::data_tool
