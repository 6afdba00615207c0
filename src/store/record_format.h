// Record format: the one writer and checker of data files, shared by the program, the
// data tool and the tests.
//
// A record is Shift-JIS text whose lines end in CR LF: the database's field lines and free
// lines (their counts are in kDatabaseTable), body lines, and a terminator line beginning
// with "--". A data file is a 1000-byte header of 100 offset slots (offset + 1,
// right-aligned in 8 bytes) followed by the 100 records in slot order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"
#include "store/data_file.h"
#include "store/record_walker.h"

namespace veldor {

constexpr size_t kMaxRecordBytes = kRecordBufferSize - 1;  // a record is shorter than the window
constexpr size_t kMaxLineBytes = 998;  // of a field line, before the line end (free and
                                       // body lines are read in pieces: no limit of their own)
constexpr size_t kOffsetSlotSize = 8;
constexpr size_t kOffsetSlotArea = kOffsetSlotSize * kRecordsPerFile;  // bytes 800..999 are padding

// The record written for a slot that holds no data: empty head lines, then "--".
[[nodiscard]] std::string empty_record(uint8_t database_id);

// Why a record or a data file breaks the format.
enum class FormatFault : uint8_t {
  kNone,
  kRecordTooLarge,  // record of kRecordBufferSize bytes or more
  kLineTooLong,     // field line of more than kMaxLineBytes before its end
  kNoTerminator,    // record runs into the next one (or the file's end) without "--"
  kBareLineEnd,     // CR without LF or LF without CR
  kEndOfFileMark,   // byte 0x1A, which ends a text stream early
  kShortHeader,     // file shorter than the header
  kSlotNowhere,     // offset -1, inside the header, or at or beyond the file's end
  kSlotRunsOn,      // slot text runs into the next slot, or holds blanks only
  kSlotOutOfOrder,  // record does not start right after the previous one
  kShortRecord,     // fewer lines before the terminator than the database's head lines
  kControlByte,     // a control byte other than HT (and the CR LF line ends), or DEL
};

// English description of a fault, for the data tool.
[[nodiscard]] const char* fault_text(FormatFault fault);

// Checks one record text (terminator included). *line receives the 0-based line of the
// fault (0 for faults of the whole record). A record may end without terminator only
// when `last_in_file` (the last record may end at the end of the file). The line limit
// holds for the database's field lines; with no database it holds for every line.
[[nodiscard]] FormatFault check_record(std::string_view record, bool last_in_file, size_t* line,
                                       uint8_t database_id = kNoDatabase);

// Builds a data file from up to 100 record texts; slots beyond records.size() get
// empty_record(database_id). Records are written as given (check them first).
// REQUIRES: records.size() <= 100 and the total fits seven-digit offsets.
[[nodiscard]] std::string build_data_file(uint8_t database_id,
                                          const std::vector<std::string>& records);

// One fault found in a data file; slot -1 for faults of the whole file.
struct FileFault {
  int slot;
  FormatFault fault;
  size_t line;  // line within the record (record faults only)
};

// Every way a data file breaks the format, in slot order. With a database_id, the line
// limit holds for its field lines only, and records shorter than its field and free
// lines are reported too (kShortRecord; the program reads their missing lines as empty).
[[nodiscard]] std::vector<FileFault> check_data_file(std::string_view bytes,
                                                     uint8_t database_id = kNoDatabase);

}  // namespace veldor
