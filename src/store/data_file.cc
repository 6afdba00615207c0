// Data file access: header parse, the one open data file, record heads and the reader's
// stream position. Damaged files give empty records; no read leaves the record buffer.
#include "store/data_file.h"

#include <cstdio>

#include "shell/session.h"

namespace veldor {

void parse_header(const char* header, size_t size, int32_t offsets[kRecordsPerFile]) {
  for (size_t i = 0; i < kRecordsPerFile; ++i) {
    size_t p = i * 8;
    while (p < size && (header[p] == ' ' || header[p] == '\t')) ++p;
    bool negative = false;
    if (p < size && (header[p] == '+' || header[p] == '-')) negative = header[p++] == '-';
    uint32_t value = 0;  // wraps like the 32-bit parse it stands for
    while (p < size && header[p] >= '0' && header[p] <= '9') {
      value = value * 10u + static_cast<uint32_t>(header[p++] - '0');
    }
    if (negative) value = 0u - value;
    offsets[i] = static_cast<int32_t>(value - 1u);
  }
}

std::string data_file_name(const char* prefix, int n) {
  char number[16];
  std::snprintf(number, sizeof number, "%04d", n);
  return std::string(prefix) + number + ".VLD";
}

bool data_file_exists(Session& s, int n) {
  if (s.database_id < 1 || s.database_id > kDatabaseCount) return false;
  return s.files.regular_exists(s.data_dir, data_file_name(s.database().prefix, n));
}

std::optional<std::string> data_file_path(Session& s, int n) {
  if (s.database_id < 1 || s.database_id > kDatabaseCount) return std::nullopt;
  return s.files.find_regular(s.data_dir, data_file_name(s.database().prefix, n));
}

void open_data_file(Session& s, int n) {
  DataFileState& d = s.data;
  if (d.open_number == static_cast<uint8_t>(n + 1)) return;
  if (d.handle != kNoHandle) {
    d.stream.detach();
    s.files.close(d.handle);
    d.handle = kNoHandle;
  }
  d.open_number = static_cast<uint8_t>(n + 1);
  d.held = 0;
  for (int32_t& offset : d.offsets) offset = -1;
  if (s.database_id < 1 || s.database_id > kDatabaseCount) return;

  const std::string name = data_file_name(s.database().prefix, n);
  d.handle = s.files.open_read(s.files.resolve(s.data_dir, name));
  if (d.handle == kNoHandle) return;  // every record reads as empty
  d.stream.attach(&s.files, d.handle);
  const IoResult r = s.files.read_at(d.handle, d.buffer.get(), kHeaderSize, 0);
  d.held = r.bytes > 0 ? static_cast<size_t>(r.bytes) : 0;
  parse_header(d.buffer.get(), d.held, d.offsets);
}

void close_data_file(Session& s) {
  DataFileState& d = s.data;
  if (d.handle != kNoHandle) {
    d.stream.detach();
    s.files.close(d.handle);
    d.handle = kNoHandle;
  }
  d.open_number = 0;
  s.memo.loaded = 0;
}

void read_record_head(Session& s, int r) {
  DataFileState& d = s.data;
  d.held = 0;
  if (d.handle == kNoHandle || r < 0 || r >= static_cast<int>(kRecordsPerFile)) return;
  const int32_t offset = d.offsets[r];
  if (offset < 0) return;
  const IoResult got = s.files.read_at(d.handle, d.buffer.get(), kHeaderSize, offset);
  d.held = got.bytes > 0 ? static_cast<size_t>(got.bytes) : 0;
}

void seek_record(Session& s, int r) {
  DataFileState& d = s.data;
  if (!d.stream.attached()) return;
  const bool valid = r >= 0 && r < static_cast<int>(kRecordsPerFile);
  d.stream.seek(valid ? d.offsets[r] : -1);
}

}  // namespace veldor
