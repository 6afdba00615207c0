// Placeholder until this screen is built: hands control back to the main menu.
#include "browse/result_list.h"
#include "shell/session.h"

namespace veldor {

void show_result_list(Session& s) { s.screen_state = SCREEN_MAIN_MENU; }

}  // namespace veldor
