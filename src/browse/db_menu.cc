// Placeholder until this screen is built: hands control back to the main menu.
#include "browse/db_menu.h"
#include "shell/session.h"

namespace veldor {

void database_menu(Session& s) { s.screen_state = SCREEN_MAIN_MENU; }

}  // namespace veldor
