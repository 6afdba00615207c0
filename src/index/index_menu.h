// Index menu: shows which fields have index files, lets the user choose more, builds them.
#pragma once

namespace veldor {

struct Session;

// Handler of SCREEN_INDEX_MENU.
void index_menu(Session& s);

// Builds the chosen index files (build_indexes) and says so when a write failed.
void build_chosen_indexes(Session& s);

}  // namespace veldor
