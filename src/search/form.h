// Search form: the field search screen, the code lists from which genre, category and
// prefecture names are chosen, and the criteria they fill. The form lines of each
// database are in kDatabaseTable.
#pragma once

#include <cstdint>

#include "engine/code_lists.h"
#include "engine/search_state.h"
#include "store/database.h"

namespace veldor {

struct Session;

// Handler of SCREEN_SEARCH_FORM.
void search_form(Session& s);
// Draws the heading and the form lines; on any screen but the search form, the index
// menu's heading and no MEMO line.
void show_search_form(Session& s);
void enter_criterion(Session& s, const char* field_name, int slot);
void clear_search_form(Session& s);
void choose_codes(Session& s, int list);
void show_code_menu(Session& s, int list);
void read_code_list(Session& s, int size);

}  // namespace veldor
