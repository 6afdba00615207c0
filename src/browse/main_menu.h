// Main menu: the record counts of the six databases and the choice of one.
#pragma once

namespace veldor {

struct Session;

// Handler of SCREEN_MAIN_MENU.
void main_menu(Session& s);

}  // namespace veldor
