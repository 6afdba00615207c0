// Index menu: the search form's lines with each field's index state as its text; the
// user toggles fields by number and builds the chosen ones with G.
#include "index/index_menu.h"

#include <cstring>

#include "index/index_file.h"
#include "index/index_texts.h"
#include "search/form.h"
#include "text/characters.h"
#include "session/quit.h"
#include "session/session.h"

namespace veldor {
namespace {

void set_slot(char* slot, const char* text) {
  strncpy(slot, text, kSlotSize - 1);
  slot[kSlotSize - 1] = '\0';
}

// Step 1: built fields show ●, a missing year field index is chosen for building, every
// other field is unchosen.
void mark_fields(Session& s) {
  const int field_count = s.database().field_count;
  const int year = year_field(s.database_id);
  for (int field = 1; field < field_count && field <= kFormSlots; ++field) {
    char* slot = s.form.slots[field - 1];
    if (s.files.regular_exists(s.data_dir, index_file_name(s.database().prefix, field))) {
      set_slot(slot, texts::kIndexBuilt);
    } else if (field == year) {
      set_slot(slot, texts::kIndexForSort);
    } else {
      slot[0] = '\0';
    }
  }
}

// Chooses or unchooses field n; built fields and the year field keep their marks.
void toggle_field(Session& s, int field) {
  char* slot = s.form.slots[field - 1];
  const bool built = has_character(slot, kSlotSize, texts::kIndexMarkBuilt);
  if (built || field == year_field(s.database_id)) return;
  if (slot[0] != '\0') {
    slot[0] = '\0';
  } else {
    set_slot(slot, texts::kIndexToBuild);
  }
}

}  // namespace

void build_chosen_indexes(Session& s) {
  if (build_indexes(s) == IndexBuildResult::kWriteFailed) put_screen(s, texts::kIndexWriteFailed);
}

void index_menu(Session& s) {
  const int field_count = s.database().field_count;
  mark_fields(s);
  for (;;) {
    show_search_form(s);
    bool redraw = false;
    while (!redraw) {
      put_text(s, texts::kIndexMenuPrompt);
      const uint8_t command =
          prompt_command(s, "MSFGHQmsfghq", static_cast<uint16_t>(field_count), ReturnMeans::kGo);
      switch (command) {
        case 'M':
          s.screen_state = SCREEN_MAIN_MENU;
          return;
        case 'S':
        case 'F':
          s.screen_state = SCREEN_DB_MENU;
          return;
        case 'G':
          build_chosen_indexes(s);
          return;  // the screen stays, so the menu comes back with fresh marks
        case 'H':
          show_help(s, "MSFGHQ");
          break;
        case 'Q':
          confirm_quit(s);
          break;
        default: {
          // A number, or a wrong answer whose number (if any) is still in LastNumber.
          // Entry n is field n, counted past a field line that no form line searches.
          uint16_t n = s.input.last_number;
          const int skipped = s.database().unsearchable_line;
          if (skipped >= 0 && n > skipped) n = static_cast<uint16_t>(n + 1);
          if (n == 0) {
            redraw = true;
          } else if (n < field_count) {
            toggle_field(s, n);
            redraw = true;
          }
          break;
        }
      }
    }
  }
}

}  // namespace veldor
