// The field search form: one line per searchable field, filled by number with a free
// text or with names chosen from a code list; G hands the form to the search run.
#include "search/form.h"

#include <cstring>
#include <iterator>

#include "search/code_lists_texts.h"
#include "search/form_texts.h"
#include "shell/quit.h"
#include "shell/session.h"

namespace veldor {
namespace {

constexpr int kMaxChosen = 5;

// One line of a form: its display format, the slot it shows and fills, and the code
// list it opens (0 for a text line, whose field name FieldLabels gives by slot).
struct FormLine {
  const char* format;
  uint8_t slot;
  uint8_t code_list;
};

// The forms by DatabaseId; line n of a form is entry n - 1. The last line is the MEMO line.
struct FormTable {
  const FormLine* lines;
  uint8_t count;
  const char* const* labels;  // FieldLabels: 16 field names by slot
};

using texts::kBookLines, texts::kCookingLines, texts::kMovieLines, texts::kMusicLines,
    texts::kPlaceLines, texts::kTriviaLines;

constexpr FormLine kMovieForm[] = {
    {kMovieLines[0], 0, 0},  {kMovieLines[1], 1, 0},  {kMovieLines[2], 2, 1},
    {kMovieLines[3], 3, 0},  {kMovieLines[4], 4, 0},  {kMovieLines[5], 5, 0},
    {kMovieLines[6], 6, 0},  {kMovieLines[7], 7, 0},  {kMovieLines[8], 8, 0},
    {kMovieLines[9], 9, 0},  {kMovieLines[10], 10, 0}, {kMovieLines[11], 11, 0},
    {kMovieLines[12], 12, 0}, {kMovieLines[13], 13, 0},
};
constexpr FormLine kMusicForm[] = {
    {kMusicLines[0], 0, 0}, {kMusicLines[1], 1, 0}, {kMusicLines[2], 2, 2},
    {kMusicLines[3], 3, 0}, {kMusicLines[4], 4, 0}, {kMusicLines[5], 5, 0},
};
constexpr FormLine kBookForm[] = {
    {kBookLines[0], 0, 0}, {kBookLines[1], 1, 0}, {kBookLines[2], 2, 3}, {kBookLines[3], 3, 0},
    {kBookLines[4], 4, 0}, {kBookLines[5], 5, 0}, {kBookLines[6], 6, 0}, {kBookLines[7], 7, 0},
    {kBookLines[8], 8, 0}, {kBookLines[9], 9, 0},
};
// Record line 4 of a place is not searchable, so from line 5 on the slot is the number.
constexpr FormLine kPlaceForm[] = {
    {kPlaceLines[0], 0, 0}, {kPlaceLines[1], 1, 5}, {kPlaceLines[2], 2, 4},
    {kPlaceLines[3], 3, 0}, {kPlaceLines[4], 5, 0}, {kPlaceLines[5], 6, 0},
    {kPlaceLines[6], 7, 0}, {kPlaceLines[7], 8, 0}, {kPlaceLines[8], 9, 0},
};
constexpr FormLine kCookingForm[] = {
    {kCookingLines[0], 0, 0}, {kCookingLines[1], 1, 6}, {kCookingLines[2], 2, 0},
    {kCookingLines[3], 3, 0},
};
constexpr FormLine kTriviaForm[] = {
    {kTriviaLines[0], 0, 0}, {kTriviaLines[1], 1, 7}, {kTriviaLines[2], 2, 0},
    {kTriviaLines[3], 3, 0},
};

static_assert(std::size(texts::kMovieLabels) == kFormSlots);
static_assert(std::size(texts::kMusicLabels) == kFormSlots);
static_assert(std::size(texts::kBookLabels) == kFormSlots);
static_assert(std::size(texts::kPlaceLabels) == kFormSlots);
static_assert(std::size(texts::kCookingLabels) == kFormSlots);
static_assert(std::size(texts::kTriviaLabels) == kFormSlots);
static_assert(std::size(kMovieForm) == std::size(kMovieLines));
static_assert(std::size(kMusicForm) == std::size(kMusicLines));
static_assert(std::size(kBookForm) == std::size(kBookLines));
static_assert(std::size(kPlaceForm) == std::size(kPlaceLines));
static_assert(std::size(kCookingForm) == std::size(kCookingLines));
static_assert(std::size(kTriviaForm) == std::size(kTriviaLines));

constexpr FormTable kForms[kDatabaseCount + 1] = {
    {nullptr, 0, nullptr},
    {kMovieForm, std::size(kMovieForm), texts::kMovieLabels},
    {kMusicForm, std::size(kMusicForm), texts::kMusicLabels},
    {kBookForm, std::size(kBookForm), texts::kBookLabels},
    {kPlaceForm, std::size(kPlaceForm), texts::kPlaceLabels},
    {kCookingForm, std::size(kCookingForm), texts::kCookingLabels},
    {kTriviaForm, std::size(kTriviaForm), texts::kTriviaLabels},
};

// A code list: its menu lines, its names (entry c for code c) and the slot it fills.
struct CodeList {
  const char* const* menu;
  uint8_t menu_lines;
  const char* const* names;
  uint8_t size;  // the largest code
  uint8_t slot;
};

template <size_t MenuLines, size_t Names>
constexpr CodeList code_list(const char* const (&menu)[MenuLines],
                             const char* const (&names)[Names], uint8_t slot) {
  return {menu, MenuLines, names, Names - 1, slot};
}

// Lists 1 to 7; entry 0 is unused.
constexpr CodeList kCodeLists[8] = {
    {nullptr, 0, nullptr, 0, 0},
    code_list(texts::kCodeMenu1, texts::kCodeNames1, 2),
    code_list(texts::kCodeMenu2, texts::kCodeNames2, 2),
    code_list(texts::kCodeMenu3, texts::kCodeNames3, 2),
    code_list(texts::kCodeMenu4, texts::kCodeNames4, 2),
    code_list(texts::kCodeMenu5, texts::kCodeNames5, 1),
    code_list(texts::kCodeMenu6, texts::kCodeNames6, 1),
    code_list(texts::kCodeMenu7, texts::kCodeNames7, 1),
};
static_assert(kCodeLists[1].size == 30 && kCodeLists[2].size == 27 && kCodeLists[3].size == 41 &&
              kCodeLists[4].size == 48 && kCodeLists[5].size == 9 && kCodeLists[6].size == 28 &&
              kCodeLists[7].size == 16);

const FormTable& form_of(const Session& s) {
  return s.database_id <= kDatabaseCount ? kForms[s.database_id] : kForms[0];
}

// Copies text into a slot, cut to the slot's size.
void store_slot(char* slot, const char* text) {
  const size_t length = strnlen(text, kSlotSize - 1);
  memcpy(slot, text, length);
  slot[length] = '\0';
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

int memo_slot(uint8_t database_id) {
  if (database_id < 1 || database_id > kDatabaseCount) return -1;
  const FormTable& form = kForms[database_id];
  return form.lines[form.count - 1].slot;
}

int form_line_count(uint8_t database_id) {
  if (database_id > kDatabaseCount) return 0;
  return kForms[database_id].count;
}

bool form_line(uint8_t database_id, int n, int* slot, int* code_list) {
  if (n < 1 || n > form_line_count(database_id)) return false;
  const FormLine& line = kForms[database_id].lines[n - 1];
  *slot = line.slot;
  *code_list = line.code_list;
  return true;
}

int code_list_size(int list) { return list >= 1 && list <= 7 ? kCodeLists[list].size : 0; }

const char* code_name(int list, int code) {
  if (code < 1 || code > code_list_size(list)) return nullptr;
  return kCodeLists[list].names[code];
}

void clear_search_form(Session& s) {
  for (int k = 0; k < kFormSlots; ++k) {
    s.form.slots[k][0] = '\0';
    s.form.folded[k][0] = '\0';
  }
}

void show_search_form(Session& s) {
  const bool search = s.screen_state == SCREEN_SEARCH_FORM;
  const char* name = s.database_id <= kDatabaseCount && s.database_id != kNoDatabase
                         ? s.database().name
                         : "";
  if (search) {
    put_text(s, format(texts::kFormHeading, name));
  } else {
    put_text(s, format(texts::kIndexHeading, name));
    put_text(s, texts::kIndexExplanation);
  }
  const FormTable& form = form_of(s);
  const int shown = search ? form.count : form.count - 1;  // the index menu has no MEMO line
  for (int i = 0; i < shown; ++i) {
    const FormLine& line = form.lines[i];
    char text[kSlotSize];
    store_slot(text, s.form.slots[line.slot]);
    put_text(s, format(line.format, text));
  }
}

void enter_criterion(Session& s, const char* field_name, int slot) {
  put_text(s, "\n\n");
  put_text(s, format(texts::kCriterionRequest, field_name));
  put_text(s, format(texts::kCriterionEquals, field_name));
  (void)prompt_command(s, "", 0, ReturnMeans::kFreeText);
  if (slot < 0 || slot >= kFormSlots) return;
  store_slot(s.form.slots[slot], s.input.input_line);
}

void show_code_menu(Session& s, int list) {
  if (list < 1 || list > 7) return;
  const CodeList& codes = kCodeLists[list];
  for (int i = 0; i < codes.menu_lines; ++i) put_text(s, codes.menu[i]);
}

void read_code_list(Session& s, int size) {
  uint8_t* chosen = s.form.chosen_codes;
  memset(chosen, 0, kMaxChosen);
  int count = 0;
  const char* p = s.input.input_line;
  while (count < kMaxChosen && *p != '\0') {
    // A decimal number read the usual way, wrapping in 16 bits, so that a number typed
    // too long may come out negative and is dropped like any other out of range.
    const char* q = p;
    while (is_blank(*q)) ++q;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    uint16_t magnitude = 0;
    const char* digits = q;
    while (*q >= '0' && *q <= '9') magnitude = static_cast<uint16_t>(magnitude * 10 + (*q++ - '0'));
    int16_t value = 0;
    if (q != digits) {
      value = static_cast<int16_t>(negative ? static_cast<uint16_t>(-magnitude) : magnitude);
      p = q;
    }
    if (value == 0) {
      chosen[count++] = 0;  // a 0 ends the list, whatever follows it
    } else if (value >= 1 && value <= size) {
      chosen[count++] = static_cast<uint8_t>(value);
    }
    if (*p == '\0') break;
    ++p;  // the separator: exactly one byte, whatever it is
  }
}

void choose_codes(Session& s, int list) {
  if (list < 1 || list > 7) return;
  const CodeList& codes = kCodeLists[list];
  show_code_menu(s, list);
  for (;;) {
    put_text(s, texts::kCodePrompt);
    const uint8_t command = prompt_command(s, "MFHQmfhq", codes.size, ReturnMeans::kWrong);
    if (command == 'Q') {
      confirm_quit(s);
      continue;
    }
    if (command == 'H') {
      show_help(s, "MFHQ");
      continue;
    }
    if (command == 'F') return;
    if (command == 'M') {
      s.screen_state = SCREEN_MAIN_MENU;
      return;
    }
    // A number, a wrong answer or Return alone: the list is read from the answer as typed.
    read_code_list(s, codes.size);
    store_chosen_codes(s, list);
    return;
  }
}

void store_chosen_codes(Session& s, int list) {
  if (list < 1 || list > 7) return;
  const CodeList& codes = kCodeLists[list];
  char* slot = s.form.slots[codes.slot];
  slot[0] = '\0';
  size_t length = 0;
  for (int i = 0; i < kMaxChosen && s.form.chosen_codes[i] != 0; ++i) {
    const uint8_t code = s.form.chosen_codes[i];
    if (code > codes.size) break;
    const char* name = codes.names[code];
    const size_t name_length = strlen(name);
    if (length + name_length + 1 >= kSlotSize) break;
    if (length > 0) slot[length++] = ',';
    memcpy(slot + length, name, name_length);
    length += name_length;
    slot[length] = '\0';
  }
}

void search_form(Session& s) {
  clear_search_form(s);
  s.return_screen = SCREEN_SEARCH_FORM;
  const FormTable& form = form_of(s);
  for (;;) {
    show_search_form(s);
    for (;;) {
      put_text(s, texts::kFormPrompt);
      const uint8_t command =
          prompt_command(s, "MFGUHQmfguhq", form.count, ReturnMeans::kGo);
      switch (command) {
        case 'G':
          s.screen_state = SCREEN_SEARCH_RUN;
          return;
        case 'U':
          s.screen_state = SCREEN_RESULT_LIST;
          return;
        case 'F':
          s.screen_state = SCREEN_DB_MENU;
          return;
        case 'M':
          s.screen_state = SCREEN_MAIN_MENU;
          return;
        case 'H':
          show_help(s, "MFGUHQ");
          continue;
        case 'Q':
          confirm_quit(s);
          continue;
        default:
          break;
      }
      const uint16_t n = s.input.last_number;
      if (s.input.last_command == 0 || n < 1 || n > form.count) continue;  // wrong answer
      const FormLine& line = form.lines[n - 1];
      if (line.code_list == 0) {
        enter_criterion(s, form.labels[line.slot], line.slot);
      } else {
        choose_codes(s, line.code_list);
        if (s.screen_state == SCREEN_MAIN_MENU) return;
      }
      break;  // draw the form again with the new criterion
    }
  }
}

}  // namespace veldor
