// Data file access: header parse, the one open data file, record heads and the reader's
// stream position. Damaged files give empty records; no read leaves the record buffer.
#include "store/data_file.h"

#include <cstdio>


namespace veldor {

void parse_header(const char* header, size_t size, int32_t offsets[kRecordsPerFile]) {
  for (size_t i = 0; i < kRecordsPerFile; ++i) {
    size_t p = i * 8;
    while (p < size && (header[p] == ' ' || header[p] == '\t')) ++p;
    bool negative = false;
    if (p < size && (header[p] == '+' || header[p] == '-')) negative = header[p++] == '-';
    uint32_t value = 0;  // wraps modulo 2^32, so any digits give some offset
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

bool data_file_exists(const DatabaseFiles& db, int n) {
  if (db.prefix[0] == '\0') return false;
  return db.files.regular_exists(db.data_dir, data_file_name(db.prefix, n));
}

std::optional<std::string> data_file_path(const DatabaseFiles& db, int n) {
  if (db.prefix[0] == '\0') return std::nullopt;
  return db.files.find_regular(db.data_dir, data_file_name(db.prefix, n));
}

void open_data_file(DataFileState& d, const DatabaseFiles& db, int n) {
  if (d.open_number == static_cast<uint8_t>(n + 1)) return;
  Files& files = db.files;
  if (d.handle != kNoHandle) {
    d.stream.detach();
    files.close(d.handle);
    d.handle = kNoHandle;
  }
  d.open_number = static_cast<uint8_t>(n + 1);
  d.held = 0;
  for (int32_t& offset : d.offsets) offset = -1;
  if (db.prefix[0] == '\0') return;

  const std::string name = data_file_name(db.prefix, n);
  d.handle = files.open_read(files.resolve(db.data_dir, name));
  if (d.handle == kNoHandle) return;  // every record reads as empty
  d.stream.attach(&files, d.handle);
  const IoResult r = files.read_at(d.handle, d.buffer.get(), kHeaderSize, 0);
  d.held = r.bytes > 0 ? static_cast<size_t>(r.bytes) : 0;
  parse_header(d.buffer.get(), d.held, d.offsets);
}

void close_data_file(DataFileState& d, Files& files) {
  if (d.handle != kNoHandle) {
    d.stream.detach();
    files.close(d.handle);
    d.handle = kNoHandle;
  }
  d.open_number = 0;
}

void read_record_head(DataFileState& d, Files& files, int r) {
  d.held = 0;
  if (d.handle == kNoHandle || r < 0 || r >= static_cast<int>(kRecordsPerFile)) return;
  const int32_t offset = d.offsets[r];
  if (offset < 0) return;
  const IoResult got = files.read_at(d.handle, d.buffer.get(), kHeaderSize, offset);
  d.held = got.bytes > 0 ? static_cast<size_t>(got.bytes) : 0;
}

void seek_record(DataFileState& d, int r) {
  if (!d.stream.attached()) return;
  const bool valid = r >= 0 && r < static_cast<int>(kRecordsPerFile);
  d.stream.seek(valid ? d.offsets[r] : -1);
}

}  // namespace veldor
