// Placeholder until this screen is built: hands control back to the main menu.
#include "index/index_menu.h"
#include "shell/session.h"

namespace veldor {

void index_menu(Session& s) { s.screen_state = SCREEN_MAIN_MENU; }

}  // namespace veldor
