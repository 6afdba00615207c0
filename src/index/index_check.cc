// Staleness check of the index files, once per database and run.
#include "index/index_check.h"

#include <cstring>

#include "index/index_file.h"
#include "index/index_menu.h"
#include "index/index_texts.h"
#include "session/session.h"

namespace veldor {

bool index_is_stale(Session& s, int field) {
  return index_is_stale(s.database_files(), field, s.current_count());
}

void check_indexes(Session& s) {
  // Clearing first matters because build_indexes takes its fields from these same slots: after
  // this, only the fields marked below can be built.
  memset(s.form.slots, 0, sizeof s.form.slots);  // the form entries and the keyword
  const int field_count = s.database().field_count;
  int stale = 0;
  // Field n uses slot n - 1, so field 0 has no slot and is not checked; the kFormSlots bound keeps
  // the strcpy inside the array.
  for (int field = 1; field < field_count && field <= kFormSlots; ++field) {
    if (!index_is_stale(s, field)) continue;
    strcpy(s.form.slots[field - 1], texts::kIndexMarkChosen);
    ++stale;
  }
  if (stale > 0) {
    // Any answer other than Y or N shows the question again.
    for (;;) {
      put_screen(s, texts::kIndexUpdateQuestion);
      const uint8_t answer = prompt_command(s, "YNyn", 0, ReturnMeans::kYes);
      if (answer == 'Y') {
        build_chosen_indexes(s);
        break;
      }
      if (answer == 'N') break;
    }
  }
  // Reached after Y, after N, with nothing stale, and also when build_chosen_indexes reported a
  // failed write.
  s.index_checked[s.database_id] = 1;
}

}  // namespace veldor
