// The data file writer and the format checks.
#include "store/record_format.h"

#include <cstdio>
#include <cstring>

namespace veldor {

std::string empty_record(uint8_t database_id) {
  std::string record;
  for (int i = 0; i < database_info(database_id).head_lines(); ++i) record += "\r\n";
  record += "--\r\n";
  return record;
}

const char* fault_text(FormatFault fault) {
  switch (fault) {
    case FormatFault::kNone:
      return "no fault";
    case FormatFault::kRecordTooLarge:
      return "record of 50000 bytes or more";
    case FormatFault::kLineTooLong:
      return "field line longer than 998 bytes";
    case FormatFault::kNoTerminator:
      return "record without terminator line \"--\"";
    case FormatFault::kBareLineEnd:
      return "line end that is not CR LF";
    case FormatFault::kEndOfFileMark:
      return "byte 0x1A inside a record";
    case FormatFault::kShortHeader:
      return "file shorter than its 1000-byte header";
    case FormatFault::kSlotNowhere:
      return "offset slot pointing nowhere";
    case FormatFault::kSlotRunsOn:
      return "offset slot running into the next slot";
    case FormatFault::kShortRecord:
      return "record with fewer lines than its field and free lines";
    case FormatFault::kSlotOutOfOrder:
      return "record not directly behind the previous one";
    case FormatFault::kControlByte:
      return "control byte inside a record";
  }
  return "unknown fault";
}

namespace {

// A byte no record may hold: control bytes but HT, CR and LF (which make line ends), and
// DEL. 0x1A is a fault of its own.
bool is_control_byte(unsigned char c) {
  return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F;
}

bool is_terminator(std::string_view text, size_t line_start) {
  return text.size() >= line_start + 2 && text[line_start] == '-' && text[line_start + 1] == '-';
}

// Lines of the database's records that hold fields; every line when it is not known.
size_t limited_lines(uint8_t database_id) {
  return is_database(database_id) ? kDatabaseTable[database_id].field_lines
                                   : static_cast<size_t>(-1);
}

// Every fault of one record, each kind once with the first line it occurs on. Lines from
// `limited` on may be of any length.
void record_faults(std::string_view record, bool last_in_file, size_t limited,
                   std::vector<std::pair<FormatFault, size_t>>& out) {
  auto add = [&out](FormatFault f, size_t line) {
    for (const auto& seen : out) {
      if (seen.first == f) return;
    }
    out.emplace_back(f, line);
  };
  if (record.size() >= kRecordBufferSize) add(FormatFault::kRecordTooLarge, 0);
  size_t line = 0;
  size_t start = 0;
  bool terminated = false;
  while (start < record.size() && !terminated) {
    const bool terminator = is_terminator(record, start);
    size_t end = start;
    while (end < record.size() && record[end] != '\n') {
      const char c = record[end];
      if (c == 0x1A) {
        add(FormatFault::kEndOfFileMark, line);
      } else if (is_control_byte(static_cast<unsigned char>(c))) {
        add(FormatFault::kControlByte, line);  // the program shows it as "?"
      }
      if (c == '\r' && (end + 1 >= record.size() || record[end + 1] != '\n')) {
        // A CR as the very last byte of the file is a cut line end, not a bare CR.
        if (end + 1 < record.size() || !last_in_file) add(FormatFault::kBareLineEnd, line);
      }
      ++end;
    }
    size_t length = end - start;
    if (end < record.size()) {  // the LF
      if (length == 0 || record[end - 1] != '\r') {
        add(FormatFault::kBareLineEnd, line);
      } else {
        --length;
      }
    }
    if (length > kMaxLineBytes && line < limited) add(FormatFault::kLineTooLong, line);
    terminated = terminator;
    start = end + 1;
    ++line;
  }
  if (!terminated && !last_in_file) add(FormatFault::kNoTerminator, line == 0 ? 0 : line - 1);
}

// End of the parse of slot i (one past its last byte) over header[0, size).
size_t slot_parse_end(const char* header, size_t size, size_t i) {
  size_t p = i * kOffsetSlotSize;
  while (p < size && (header[p] == ' ' || header[p] == '\t')) ++p;
  if (p < size && (header[p] == '+' || header[p] == '-')) ++p;
  while (p < size && header[p] >= '0' && header[p] <= '9') ++p;
  return p;
}

// Start of the record that follows the one at `start`, or the file's end.
size_t record_limit(std::string_view bytes, const int32_t offsets[kRecordsPerFile], size_t start) {
  return whole_record_limit(offsets, start, bytes.size());
}

bool slot_points_somewhere(std::string_view bytes, int32_t offset) {
  return offset >= static_cast<int32_t>(kHeaderSize) && static_cast<size_t>(offset) < bytes.size();
}

// Lines of a record text before its terminator line (all of them when it has none).
size_t lines_before_terminator(std::string_view record) {
  size_t lines = 0;
  size_t start = 0;
  while (start < record.size()) {
    if (is_terminator(record, start)) return lines;
    const size_t lf = record.find('\n', start);
    ++lines;
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return lines;
}

}  // namespace

FormatFault check_record(std::string_view record, bool last_in_file, size_t* line,
                         uint8_t database_id) {
  std::vector<std::pair<FormatFault, size_t>> faults;
  record_faults(record, last_in_file, limited_lines(database_id), faults);
  if (line) *line = faults.empty() ? 0 : faults.front().second;
  return faults.empty() ? FormatFault::kNone : faults.front().first;
}

std::string build_data_file(uint8_t database_id, const std::vector<std::string>& records) {
  std::string file(kHeaderSize, ' ');
  const std::string filler = empty_record(database_id);
  for (size_t i = 0; i < kRecordsPerFile; ++i) {
    char slot[kOffsetSlotSize + 1];
    std::snprintf(slot, sizeof slot, "%8zu", file.size() + 1);
    std::memcpy(&file[i * kOffsetSlotSize], slot, kOffsetSlotSize);
    file += i < records.size() ? records[i] : filler;
  }
  return file;
}

std::vector<FileFault> check_data_file(std::string_view bytes, uint8_t database_id) {
  const size_t head_lines = database_info(database_id).head_lines();
  std::vector<FileFault> faults;
  const size_t held = bytes.size() < kHeaderSize ? bytes.size() : kHeaderSize;
  if (bytes.size() < kHeaderSize) faults.push_back({-1, FormatFault::kShortHeader, 0});
  int32_t offsets[kRecordsPerFile];
  parse_header(bytes.data(), held, offsets);

  // Where the next record should start; unknown behind a slot that points nowhere, whose
  // record may still occupy the bytes in between.
  constexpr size_t kUnknown = static_cast<size_t>(-1);
  size_t expected = kHeaderSize;
  for (size_t i = 0; i < kRecordsPerFile; ++i) {
    const int slot = static_cast<int>(i);
    if (i * kOffsetSlotSize < held &&
        slot_parse_end(bytes.data(), held, i) > (i + 1) * kOffsetSlotSize) {
      faults.push_back({slot, FormatFault::kSlotRunsOn, 0});
    }
    if (!slot_points_somewhere(bytes, offsets[i])) {
      faults.push_back({slot, FormatFault::kSlotNowhere, 0});
      expected = kUnknown;
      continue;
    }
    const size_t start = static_cast<size_t>(offsets[i]);
    if (expected != kUnknown && start != expected)
      faults.push_back({slot, FormatFault::kSlotOutOfOrder, 0});
    const std::string_view record = record_text(bytes, offsets, slot);
    const bool last = start + record.size() >= bytes.size() &&
                      record_limit(bytes, offsets, start) == bytes.size();
    std::vector<std::pair<FormatFault, size_t>> found;
    record_faults(record, last, limited_lines(database_id), found);
    for (const auto& f : found) faults.push_back({slot, f.first, f.second});
    if (lines_before_terminator(record) < head_lines) {
      faults.push_back({slot, FormatFault::kShortRecord, 0});
    }
    expected = start + record.size();
  }
  return faults;
}

}  // namespace veldor
