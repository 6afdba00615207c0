// Placeholder until this screen is built: hands control back to the main menu.
#include "search/comment_search.h"
#include "shell/session.h"

namespace veldor {

void comment_search(Session& s) { s.screen_state = SCREEN_MAIN_MENU; }

}  // namespace veldor
