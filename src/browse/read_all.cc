// Placeholder until this screen is built: hands control back to the main menu.
#include "browse/read_all.h"
#include "shell/session.h"

namespace veldor {

void read_all(Session& s, ReadOrder) { s.screen_state = SCREEN_MAIN_MENU; }

}  // namespace veldor
