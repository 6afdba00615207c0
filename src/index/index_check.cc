// Staleness check of the index files, once per database and run.
#include "index/index_check.h"

#include <cstring>

#include "index/index_file.h"
#include "index/index_texts.h"
#include "session/session.h"

namespace veldor {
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

bool index_is_stale(Session& s, int field) {
  const std::string name = index_file_name(s.database().prefix, field);
  if (!s.files.regular_exists(s.data_dir, name)) return false;
  const Handle h = s.files.open_read(s.files.resolve(s.data_dir, name));
  if (h == kNoHandle) return false;
  char head[kCountBytes + 1] = {};
  const IoResult r = s.files.read_at(h, head, kCountBytes, 0);
  s.files.close(h);
  head[r.bytes > 0 ? r.bytes : 0] = '\0';
  return stored_count(head) != s.current_count();
}

void check_indexes(Session& s) {
  memset(s.form.slots, 0, sizeof s.form.slots);  // the form entries and the keyword
  const int field_count = s.database().field_count;
  int stale = 0;
  for (int field = 1; field < field_count && field <= kFormSlots; ++field) {
    if (!index_is_stale(s, field)) continue;
    strcpy(s.form.slots[field - 1], texts::kIndexMarkChosen);
    ++stale;
  }
  if (stale > 0) {
    for (;;) {
      put_screen(s, texts::kIndexUpdateQuestion);
      const uint8_t answer = prompt_command(s, "YNyn", 0, ReturnMeans::kYes);
      if (answer == 'Y') {
        build_indexes(s);
        break;
      }
      if (answer == 'N') break;
    }
  }
  s.index_checked[s.database_id] = 1;
}

}  // namespace veldor
