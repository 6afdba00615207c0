// Database menu: the hub of one database.
#pragma once

namespace veldor {

struct Session;

// Handler of SCREEN_DB_MENU.
void database_menu(Session& s);

}  // namespace veldor
