// The code lists and the criteria their codes fill.
#include "engine/code_lists.h"

#include <cstring>

#include "engine/code_lists_texts.h"

namespace veldor {
namespace {

// A code indexes its list's name table directly and entry 0 is no code, so the largest code is the
// array length less one: 31 names give size 30. Lookups turn a list number outside 1 to 7 into the
// empty list 0, and store_chosen_codes joins the chosen names into the form slot the list fills.
template <size_t MenuLines, size_t Names>
constexpr CodeList make_list(const char* const (&menu)[MenuLines],
                             const char* const (&names)[Names], uint8_t slot) {
  return {menu, MenuLines, names, Names - 1, slot};
}

// Lists 1 to 7; entry 0 is unused.
constexpr CodeList kCodeLists[8] = {
    {nullptr, 0, nullptr, 0, 0},
    make_list(texts::kCodeMenu1, texts::kCodeNames1, 2),
    make_list(texts::kCodeMenu2, texts::kCodeNames2, 2),
    make_list(texts::kCodeMenu3, texts::kCodeNames3, 2),
    make_list(texts::kCodeMenu4, texts::kCodeNames4, 2),
    make_list(texts::kCodeMenu5, texts::kCodeNames5, 1),
    make_list(texts::kCodeMenu6, texts::kCodeNames6, 1),
    make_list(texts::kCodeMenu7, texts::kCodeNames7, 1),
};
static_assert(kCodeLists[1].size == 30 && kCodeLists[2].size == 27 && kCodeLists[3].size == 41 &&
              kCodeLists[4].size == 48 && kCodeLists[5].size == 9 && kCodeLists[6].size == 28 &&
              kCodeLists[7].size == 16);

}  // namespace

const CodeList& code_list(int list) { return kCodeLists[list >= 1 && list <= 7 ? list : 0]; }

int code_list_size(int list) { return code_list(list).size; }

const char* code_name(int list, int code) {
  // An unknown list has size 0, so it refuses every code before the array is indexed.
  if (code < 1 || code > code_list_size(list)) return nullptr;
  return kCodeLists[list].names[code];
}

void store_chosen_codes(SearchForm& form, int list) {
  if (list < 1 || list > 7) return;
  const CodeList& codes = kCodeLists[list];
  char* slot = form.slots[codes.slot];
  slot[0] = '\0';
  size_t length = 0;
  for (int i = 0; i < kMaxChosenCodes && form.chosen_codes[i] != 0; ++i) {
    const uint8_t code = form.chosen_codes[i];
    // A code beyond the list ends the choice; codes after it are not stored.
    if (code > codes.size) break;
    const char* name = codes.names[code];
    const size_t name_length = strlen(name);
    // The 1 counts the comma, and >= leaves a byte for the NUL: after 70 bytes an 8-byte name fits
    // (79), a 9-byte one (80) ends the loop, so no name is cut.
    if (length + name_length + 1 >= kSlotSize) break;
    if (length > 0) slot[length++] = ',';
    memcpy(slot + length, name, name_length);
    length += name_length;
    slot[length] = '\0';
  }
}

}  // namespace veldor
