// Placeholder until this screen is built: hands control back to the main menu.
#include "search/search_run.h"
#include "shell/session.h"

namespace veldor {

void run_search(Session& s) { s.screen_state = SCREEN_MAIN_MENU; }

}  // namespace veldor
