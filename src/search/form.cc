// Placeholder until this screen is built: hands control back to the main menu.
#include "search/form.h"
#include "shell/session.h"

namespace veldor {

void search_form(Session& s) { s.screen_state = SCREEN_MAIN_MENU; }

}  // namespace veldor
