// Database menu: the hub of one database. Runs the first-visit index check, reloads the
// memo directory on every visit and leads to the five screens of the database.
#include "browse/db_menu.h"

#include "browse/db_menu_texts.h"
#include "index/index_check.h"
#include "session/input.h"
#include "session/output.h"
#include "session/quit.h"
#include "session/session.h"

namespace veldor {
namespace {

// Screens of the menu's items 1 to 5.
constexpr ScreenCode kItemScreens[] = {SCREEN_SEARCH_FORM, SCREEN_READ_NEWEST, SCREEN_READ_OLDEST,
                                    SCREEN_COMMENT_SEARCH, SCREEN_INDEX_MENU};
constexpr uint16_t kItemCount = sizeof kItemScreens;

void draw_menu(Session& s) {
  clear_screen(s);
  std::string title = texts::kMenuTitleHead;
  title += s.database().name;
  title += texts::kMenuTitleTail;
  put_text(s, title);
  for (const char* line : texts::kMenuItems) put_text(s, line);
}

}  // namespace

void database_menu(Session& s) {
  if (s.current_count() == 0) {
    put_text(s, texts::kNoData);
    s.screen_state = SCREEN_MAIN_MENU;
    return;
  }
  // The check sets the database's flag itself, whatever the user answered.
  if (s.index_checked[s.database_id] == 0) check_indexes(s);
  load_memo_directory(s.memo, s.files, memo_file_path(s.database_files()));
  draw_menu(s);
  for (;;) {
    put_text(s, texts::kMenuPrompt);
    const uint8_t answer = prompt_command(s, "MFHQmfhq", kItemCount, ReturnMeans::kWrong);
    switch (answer) {
      case 'M':
      case 'F':
        s.screen_state = SCREEN_MAIN_MENU;
        return;
      case 'H':
        show_help(s, "MFHQ");
        continue;
      case 'Q':
        confirm_quit(s);
        continue;
      default:
        break;
    }
    const uint16_t n = s.input.last_number;
    if (answer == 0 && s.input.last_command != 0 && n >= 1 && n <= kItemCount) {
      s.screen_state = kItemScreens[n - 1];
      return;
    }
  }
}

}  // namespace veldor
