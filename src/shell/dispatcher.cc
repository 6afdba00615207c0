// The screen loop: a constant table from screen code to handler.
#include "browse/db_menu.h"
#include "browse/read_all.h"
#include "browse/result_list.h"
#include "index/index_menu.h"
#include "search/comment_search.h"
#include "search/form.h"
#include "search/search_run.h"
#include "session/session.h"
#include "shell/startup.h"
#include "browse/main_menu.h"

namespace veldor {
namespace {

// The table holds handlers that take only the session, so these two fix the reading order for
// read_all.
void read_newest(Session& s) { read_all(s, ReadOrder::kNewestFirst); }
void read_oldest(Session& s) { read_all(s, ReadOrder::kOldestFirst); }

struct ScreenEntry {
  uint8_t code;
  void (*handler)(Session&);
};

// A screen code without a row here leads to the main menu.
constexpr ScreenEntry kScreens[] = {
    {SCREEN_MAIN_MENU, main_menu},
    {SCREEN_DB_MENU, database_menu},
    {SCREEN_SEARCH_FORM, search_form},
    {SCREEN_READ_NEWEST, read_newest},
    {SCREEN_READ_OLDEST, read_oldest},
    {SCREEN_COMMENT_SEARCH, comment_search},
    {SCREEN_SEARCH_RUN, run_search},
    {SCREEN_RESULT_LIST, show_result_list},
    {SCREEN_INDEX_MENU, index_menu},
};

}  // namespace

// Handlers change screens by setting screen_state and returning; the next round looks it up again.
// The loop has no exit of its own: it ends with the process or by an exception such as
// std::bad_alloc passing through to main.
void run_dispatcher(Session& s) {
  for (;;) {
    void (*handler)(Session&) = main_menu;
    for (const ScreenEntry& entry : kScreens) {
      if (entry.code == s.screen_state) handler = entry.handler;
    }
    // Brings the state into line when an unlisted code, such as kNoScreen, fell back to the main
    // menu.
    if (handler == main_menu) s.screen_state = SCREEN_MAIN_MENU;
    handler(s);
  }
}

}  // namespace veldor
