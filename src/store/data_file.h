// Data files: numbered files of 100 Shift-JIS records behind a 1000-byte header of
// decimal offsets. At most one is open for record access at a time (OpenDataFile).
#pragma once

#include <sys/types.h>

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/memory.h"
#include "platform/text_stream.h"
#include "text/loops.h"

namespace veldor {

constexpr size_t kHeaderSize = 1000;
constexpr size_t kRecordsPerFile = 100;
constexpr size_t kRecordHeadSize = 1000;  // bytes of a record read for its list line
constexpr size_t kRecordBufferSize = 50000;
constexpr size_t kRecordBufferReach = 128;  // readable bytes behind the buffer's last
constexpr int kLastFileNumber = 99;

// Parses the 100 offset slots of a header: each slot's decimal value (leading spaces
// and tabs skipped, optional sign, digits running on past the slot) minus 1, in 32 bits.
// `size` is the number of header bytes held; the parse never reads beyond it.
// The slots of the usual form go four at a time through the loops' parse_slots.
void parse_header(const char* header, size_t size, int32_t offsets[kRecordsPerFile],
                  const SearchLoops& loops = search_loops());

// Name of data file n of a database: prefix + four digits + ".VLD" (no directory).
std::string data_file_name(const char* prefix, int n);

// State of the open data file and the shared record buffer.
struct DataFileState {
  uint8_t open_number = 0;  // file number + 1; 0 when none is open
  Handle handle = kNoHandle;
  TextStream stream;
  int32_t offsets[kRecordsPerFile] = {};  // RecordOffsets
  // RecordBuffer: kRecordBufferSize bytes and one byte behind them, zero-filled, and room
  // behind those that no read fills, so that the sequential search may look at a record's
  // first bytes in whole blocks (kRecordBufferReach) wherever in the window it begins.
  SystemArray<char> buffer =
      allocate_zeroed_or_throw<char>(kRecordBufferSize + 1 + kRecordBufferReach);
  size_t held = 0;  // bytes the last read delivered into buffer
  off_t size = -1;  // the open file's size when it was opened (-1: not open)
  // The open file's identity when it was opened (none: no file was opened), so a memo
  // save can tell that the data directory's file of that name is another one now.
  std::optional<FileIdentity> identity;
};

// The files of one database in the data directory: where every data, memo and index file
// name of it is looked up.
struct DatabaseFiles {
  Files& files;
  const std::string& data_dir;  // empty or ending in "/"
  const char* prefix;           // empty for no database: no file of it exists
};

// True when data file n of the database exists as a regular file.
[[nodiscard]] bool data_file_exists(const DatabaseFiles& db, int n);
// For every file number, whether data_file_exists holds, from one listing of the data
// directory instead of one look-up for each number.
[[nodiscard]] std::bitset<kLastFileNumber + 1> existing_data_files(const DatabaseFiles& db);
// Finds data file n (as data_file_exists does) and opens it for reading, with the same
// one look-up; `found` false when there is none.
[[nodiscard]] OpenedFile find_data_file(const DatabaseFiles& db, int n);

// Makes data file n of the database the open one (nothing happens when it already is);
// reads and parses its header. A file that cannot be opened gives 100 empty records.
void open_data_file(DataFileState& d, const DatabaseFiles& db, int n);
// Closes the open data file, if any.
void close_data_file(DataFileState& d, Files& files);
// Reads up to kRecordHeadSize bytes of record r of the open file into the record buffer; `held`
// tells how many arrived (0 for a record that is missing or lies beyond the file).
void read_record_head(DataFileState& d, Files& files, int r);
// Positions the text stream at record r of the open file (at its end when r is missing).
void seek_record(DataFileState& d, int r);

}  // namespace veldor
