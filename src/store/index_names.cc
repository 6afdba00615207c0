// Index file names and the record count they were built for.
#include "store/index_names.h"

#include <cstring>

namespace veldor {

std::string index_file_name(const char* prefix, int field) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string name(prefix);
  name += "IDX";
  name += kHexDigits[field & 0xF];
  name += ".VLD";
  return name;
}

namespace {

constexpr size_t kCountBytes = 10;

// The record count on the first line of an index file: the number at the start of the
// bytes that could be read, 0 when there are no digits there.
long stored_count(const char* head) {
  const char* p = head;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
  return negative ? -value : value;
}

}  // namespace

bool index_is_stale(const DatabaseFiles& db, int field, uint16_t record_count) {
  Files& files = db.files;
  const Handle h = files.open_found(db.data_dir, index_file_name(db.prefix, field)).handle;
  if (h == kNoHandle) return false;  // a missing index is not stale
  char head[kCountBytes + 1] = {};
  const IoResult r = files.read_at(h, head, kCountBytes, 0);
  files.close(h);
  head[r.bytes > 0 ? r.bytes : 0] = '\0';
  return stored_count(head) != record_count;
}

}  // namespace veldor
