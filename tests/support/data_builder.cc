/*
 * Turns readable test text into data files on disk. UTF-8 records pass through to_record, are
 * packed by build_data_file and written under the name file_name derives; Shift-JIS records join
 * at the packing step, and raw bytes skip it.
 */
#include "data_builder.h"

#include <gtest/gtest.h>

#include "sjis.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/record_format.h"

namespace veldor::testing {
namespace {

std::string file_name(uint8_t database_id, int number) {
  return data_file_name(kDatabaseTable[database_id].prefix, number);
}

// UTF-8 text with LF or CR LF line ends to Shift-JIS with CR LF, terminator ensured.
std::string to_record(const std::string& utf8) {
  // Splitting after conversion works on bytes because no Shift-JIS trail byte equals LF, CR or a
  // dash.
  std::string sjis = sj(utf8);
  std::string out;
  size_t start = 0;
  bool terminated = false;
  while (start < sjis.size()) {
    size_t end = sjis.find('\n', start);
    if (end == std::string::npos) end = sjis.size();
    size_t stop = end;
    // The start test keeps an empty first line from reading before the string.
    if (stop > start && sjis[stop - 1] == '\r') --stop;
    out.append(sjis, start, stop - start);
    out += "\r\n";
    // Overwritten for each line, so only the last one counts: "a\n--\nb" still gets a terminator
    // after b.
    terminated = stop - start >= 2 && sjis[start] == '-' && sjis[start + 1] == '-';
    start = end + 1;
  }
  if (!terminated) out += "--\r\n";
  return out;
}

}  // namespace

std::string sj_record(const std::vector<std::string>& utf8_lines) {
  std::string out;
  for (const std::string& line : utf8_lines) out += sj(line) + "\r\n";
  return out + "--\r\n";
}

std::string pack_data_file(const TempDir& dir, uint8_t database_id, int number,
                           const std::vector<std::string>& utf8_records) {
  std::vector<std::string> records;
  for (const std::string& r : utf8_records) records.push_back(to_record(r));
  return pack_sjis_data_file(dir, database_id, number, records);
}

std::string pack_sjis_data_file(const TempDir& dir, uint8_t database_id, int number,
                                const std::vector<std::string>& sjis_records) {
  // Not fatal: the test is marked as failed, but packing goes on.
  EXPECT_LE(sjis_records.size(), kRecordsPerFile);
  const std::string bytes = build_data_file(database_id, sjis_records);
  dir.write(file_name(database_id, number), bytes);
  return bytes;
}

void write_raw_data_file(const TempDir& dir, uint8_t database_id, int number,
                         const std::string& bytes) {
  dir.write(file_name(database_id, number), bytes);
}

std::string raw_header(const std::vector<std::string>& slots) {
  std::string header(kHeaderSize, ' ');
  for (size_t i = 0; i < slots.size() && i < kRecordsPerFile; ++i) {
    // Swapping 8 bytes for exactly 8 keeps the header at its full size. "1001" becomes
    // left-aligned, unlike the writer's slots.
    header.replace(i * 8, 8, (slots[i] + std::string(8, ' ')).substr(0, 8));
  }
  return header;
}

}  // namespace veldor::testing
