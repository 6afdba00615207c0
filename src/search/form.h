// Search form: the field search screen, the code lists from which genre, category and
// prefecture names are chosen, and the criteria they fill. The form lines of each
// database are in kDatabaseTable.
#pragma once

#include <cstdint>

#include "session/search_state.h"
#include "store/database.h"

namespace veldor {

struct Session;

// The largest code of code list `list` (1 to 7), 0 for no such list; the Shift-JIS name
// that code c (1 to that size) stands for, nullptr for any other c.
int code_list_size(int list);
const char* code_name(int list, int code);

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
// Fills the code list's slot with the names of ChosenCodes up to its first 0, joined by
// "," (an empty slot when the first is 0), as many as the slot holds.
void store_chosen_codes(Session& s, int list);

}  // namespace veldor
