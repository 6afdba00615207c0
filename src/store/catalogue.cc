// Placeholder until this screen is built: hands control back to the main menu.
#include "store/catalogue.h"
#include "shell/session.h"

namespace veldor {

void main_menu(Session& s) { s.screen_state = SCREEN_MAIN_MENU; }

}  // namespace veldor
