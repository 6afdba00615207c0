// The main menu: banner, record counts, and the number of the database to open.
#include "browse/main_menu.h"

#include "browse/main_menu_texts.h"
#include "session/input.h"
#include "session/output.h"
#include "session/quit.h"
#include "session/session.h"

namespace veldor {

// Draws the menu once, then prompts until an answer settles the next step. Only a valid database
// number changes screen_state; M and Q return with it untouched, while H and out-of-range numbers
// just prompt again.
void main_menu(Session& s) {
  clear_screen(s);
  put_text(s, texts::kMenuRuleTop);
  for (const char* row : texts::kBanner) put_text(s, row);
  put_text(s, texts::kMenuRuleMiddle);
  put_text(s, texts::kMenuVersion);
  put_text(s, texts::kMenuCredit);
  put_text(s, texts::kMenuRuleBottom);
  put_text(s, texts::kMenuChoose);
  for (int line = 0; line < 3; ++line) {
    put_text(s, format(texts::kMenuCounts[line], s.record_count[2 * line + 1],
                       s.record_count[2 * line + 2]));
  }

  for (;;) {
    put_text(s, texts::kMainPrompt);
    const uint8_t command = prompt_command(s, "MHQmhq", kDatabaseCount, ReturnMeans::kWrong);
    if (command == 'Q') {
      confirm_quit(s);
      return;  // declined: the whole menu is drawn again
    }
    if (command == 'H') {
      show_help(s, "MHQ");
      continue;
    }
    if (command == 'M') return;
    const uint16_t number = s.input.last_number;
    // The bounds matter because database_menu indexes index_checked with this id without testing
    // it again.
    if (number >= 1 && number <= kDatabaseCount) {
      s.database_id = static_cast<uint8_t>(number);
      s.screen_state = SCREEN_DB_MENU;
      return;
    }
  }
}

}  // namespace veldor
