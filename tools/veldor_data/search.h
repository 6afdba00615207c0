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

#include "platform/files.h"
#include "platform/utf8_output.h"
#include "store/data_file.h"
#include "store/memo.h"
#include "veldor_data/columns.h"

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
// The usage of search and export, and the form line names of every database, which the
// criteria options name.
extern const char kSearchUsage[];
extern const char kExportUsage[];
void print_search_fields(std::FILE* out);
// All three: what search --help and export --help print.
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

// Reads records of a database for the output into a record buffer, one record (at most its first 50000 bytes) at a time. Hits in year order jump
// from data file to data file, so the files stay open (as many as the process may open)
// with their parsed headers, and a record costs one read. A whole record runs from its
// offset to its terminator line, to the next record's start or to the end of the file
// (whole_record_limit); an offset inside the header starts a record as it does in the
// program. A slot of -1 or beyond the file's end, or a file that cannot be read, gives an
// empty record.
class RecordReader {
 public:
  // The memo directory of the database is read into `memo` already.
  RecordReader(Files& files, const std::string& dir, uint8_t database_id, DataFileState& data,
               MemoState& memo);
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // The record's first kRecordHeadSize bytes into the record buffer, as the result list
  // reads a record head; `held` of the buffer's state tells how many arrived.
  void read_head(uint8_t file_number, uint8_t slot);
  // Opens data file `file_number` when it is not open yet; false when it cannot be opened.
  [[nodiscard]] bool readable(uint8_t file_number);
  // True when a read of this reader met data file `file_number` and could not open it.
  [[nodiscard]] bool open_failed(uint8_t file_number) const;
  void read(uint8_t file_number, uint8_t slot, Record& out);

 private:
  struct DataFile {
    Handle handle = kNoHandle;  // kNoHandle: not open (never, or closed for room)
    bool tried = false;         // the first open was made and the header read
    bool readable = false;      // that open succeeded
    int64_t size = -1;          // -1 until a whole record is read
    uint64_t last_use = 0;
    int32_t offsets[100] = {};
  };
  DataFile& data_file(uint8_t file_number);
  std::string_view record_bytes(uint8_t file_number, uint8_t slot);

  Files& io_;
  const std::string& dir_;
  uint8_t database_id_;
  DataFileState& data_;
  MemoState& memo_;
  std::vector<DataFile> files_;
  size_t open_limit_;
  size_t open_count_ = 0;
  uint64_t uses_ = 0;
};

enum class Format : uint8_t { kText, kTsv, kJson, kCsv };

// Writes hits or records to standard output in one format, UTF-8.
class RecordWriter {
 public:
  // `terminal`: standard output is a terminal, so that text lines pad the characters of
  // ambiguous width as the program's console does for a terminal that shows them narrow.
  // `columns`: the parts of a record written, in order; none: the format's own.
  RecordWriter(Format format, uint8_t database_id, bool terminal,
               std::vector<Column> columns = {});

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
  std::vector<Column> columns_;
  Utf8Output converter_;
  std::string converted_;
  std::string out_;
  bool failed_ = false;
};

}  // namespace veldor::data_tool
