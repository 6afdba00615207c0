// The field search form: one line per searchable field, filled by number with a free
// text or with names chosen from a code list; G hands the form to the search run.
#include "search/form.h"

#include <cstring>
#include <iterator>

#include "engine/code_lists.h"
#include "search/form_texts.h"
#include "session/quit.h"
#include "session/session.h"

namespace veldor {
namespace {

// Copies text into a slot, cut to the slot's size.
void store_slot(char* slot, const char* text) {
  const size_t length = strnlen(text, kSlotSize - 1);
  memcpy(slot, text, length);
  slot[length] = '\0';
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void clear_search_form(Session& s) {
  for (int k = 0; k < kFormSlots; ++k) {
    s.form.slots[k][0] = '\0';
    s.form.folded[k][0] = '\0';
  }
}

void show_search_form(Session& s) {
  const bool search = s.screen_state == SCREEN_SEARCH_FORM;
  const DatabaseInfo& db = database_info(s.database_id);
  if (search) {
    put_text(s, format(texts::kFormHeading, db.name));
  } else {
    put_text(s, format(texts::kIndexHeading, db.name));
    put_text(s, texts::kIndexExplanation);
  }
  // The index menu has no MEMO line.
  const int shown = search ? db.form_line_count : db.form_line_count - 1;
  for (int i = 0; i < shown; ++i) {
    const FormLine& line = db.form_lines[i];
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
  const CodeList& codes = code_list(list);
  for (int i = 0; i < codes.menu_lines; ++i) put_text(s, codes.menu[i]);
}

void read_code_list(Session& s, int size) {
  uint8_t* chosen = s.form.chosen_codes;
  memset(chosen, 0, kMaxChosenCodes);
  int count = 0;
  const char* p = s.input.input_line;
  while (count < kMaxChosenCodes && *p != '\0') {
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
  const CodeList& codes = code_list(list);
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
    store_chosen_codes(s.form, list);
    return;
  }
}

void search_form(Session& s) {
  clear_search_form(s);
  s.return_screen = SCREEN_SEARCH_FORM;
  const DatabaseInfo& db = database_info(s.database_id);
  for (;;) {
    show_search_form(s);
    for (;;) {
      put_text(s, texts::kFormPrompt);
      const uint8_t command =
          prompt_command(s, "MFGUHQmfguhq", db.form_line_count, ReturnMeans::kGo);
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
      if (s.input.last_command == 0 || n < 1 || n > db.form_line_count) continue;  // wrong answer
      const FormLine& line = db.form_lines[n - 1];
      if (line.code_list == 0) {
        enter_criterion(s, db.field_labels[line.slot], line.slot);
      } else {
        choose_codes(s, line.code_list);
        if (s.screen_state == SCREEN_MAIN_MENU) return;
      }
      break;  // draw the form again with the new criterion
    }
  }
}

}  // namespace veldor
