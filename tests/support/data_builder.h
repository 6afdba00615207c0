// Builds data files for tests: records written in UTF-8 are converted to Shift-JIS, given
// CR LF line ends and packed with the program's own writer; damaged files are raw bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace veldor::testing {

// One record from its lines in UTF-8 (without line ends; the terminator "--" is added).
// Fails the current test when a character has no Shift-JIS form.
std::string sj_record(const std::vector<std::string>& utf8_lines);

// Writes data file `number` of a database (DatabaseId) into dir. Each record is given as
// UTF-8 text whose lines end in LF (or CR LF); a record without a final "--" line gets
// one. Slots beyond records.size() hold empty records. Returns the bytes written.
std::string pack_data_file(const TempDir& dir, uint8_t database_id, int number,
                           const std::vector<std::string>& utf8_records);

// The same for records already in Shift-JIS with CR LF line ends, terminator included.
std::string pack_sjis_data_file(const TempDir& dir, uint8_t database_id, int number,
                                const std::vector<std::string>& sjis_records);

// Writes raw bytes as data file `number` of a database (for damaged files).
void write_raw_data_file(const TempDir& dir, uint8_t database_id, int number,
                         const std::string& bytes);

// A header of 100 slots from the given slot texts (each padded on the right with spaces
// to 8 bytes, cut to 8 bytes; missing slots are spaces), 1000 bytes in all.
std::string raw_header(const std::vector<std::string>& slots);

}  // namespace veldor::testing
