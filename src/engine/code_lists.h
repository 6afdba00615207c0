// Code lists: the seven lists from which genre, category and prefecture names are chosen
// (by the search form's code menus and by the data tool's criteria), and the criterion a
// choice of codes fills.
#pragma once

#include <cstdint>

#include "engine/search_state.h"

namespace veldor {

// A code list: its menu lines, its names (entry c for code c) and the slot it fills.
struct CodeList {
  const char* const* menu;
  uint8_t menu_lines;
  const char* const* names;
  uint8_t size;  // the largest code
  uint8_t slot;
};

// Code list `list` (1 to 7); an empty list (no menu, no names, size 0) for any other.
[[nodiscard]] const CodeList& code_list(int list);

// The largest code of code list `list` (1 to 7), 0 for no such list; the Shift-JIS name
// that code c (1 to that size) stands for, nullptr for any other c.
[[nodiscard]] int code_list_size(int list);
[[nodiscard]] const char* code_name(int list, int code);

// Fills the code list's slot of the form with the names of its chosen codes up to the
// first 0, joined by "," (an empty slot when the first is 0), as many as the slot holds.
void store_chosen_codes(SearchForm& form, int list);

}  // namespace veldor
