// Index menu: shows which fields have index files, lets the user choose more, builds them.
#pragma once

namespace veldor {

struct Session;

// Handler of SCREEN_INDEX_MENU.
void index_menu(Session& s);

}  // namespace veldor
