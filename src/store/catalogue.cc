// Database catalogue: the record count scan and the main menu.
#include "store/catalogue.h"

#include <string_view>

#include "session/input.h"
#include "session/output.h"
#include "session/quit.h"
#include "session/session.h"
#include "store/catalogue_texts.h"
#include "store/data_file.h"

namespace veldor {

namespace {

std::string upper_case(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool has_data_extension(const std::string& upper_name) {
  constexpr std::string_view kExtension = ".VLD";
  return upper_name.size() > kExtension.size() &&
         std::string_view(upper_name).substr(upper_name.size() - kExtension.size()) == kExtension;
}

}  // namespace

void count_data_file(const std::string& name, uint16_t counts[kDatabaseCount + 1]) {
  const std::string upper = upper_case(name);
  if (upper.size() < 5 || upper[4] < '0' || upper[4] > '9') return;
  for (int id = 1; id <= kDatabaseCount; ++id) {
    if (upper.find(kDatabaseTable[id].prefix) != std::string::npos) {
      counts[id] = static_cast<uint16_t>(counts[id] + kRecordsPerFile);
    }
  }
}

void scan_databases(Session& s) {
  for (uint16_t& count : s.record_count) count = 0;
  for (const std::string& name : s.files.list_dir(s.data_dir)) {
    if (has_data_extension(upper_case(name))) count_data_file(name, s.record_count);
  }
}

void main_menu(Session& s) {
  clear_screen(s);
  put_text(s, texts::kMenuRuleTop);
  for (const char* row : texts::kBanner) put_text(s, row);
  put_text(s, texts::kMenuRuleMiddle);
  put_text(s, texts::kMenuVersion);
  put_text(s, texts::kMenuCredit);
  put_text(s, texts::kMenuRuleBottom);
  put_text(s, texts::kMenuChoose);
  for (int line = 0; line < 3; ++line) {
    put_text(s, format(texts::kMenuCounts[line], s.record_count[2 * line + 1],
                       s.record_count[2 * line + 2]));
  }

  for (;;) {
    put_text(s, texts::kMainPrompt);
    const uint8_t command = prompt_command(s, "MHQmhq", kDatabaseCount, ReturnMeans::kWrong);
    if (command == 'Q') {
      confirm_quit(s);
      return;  // declined: the whole menu is drawn again
    }
    if (command == 'H') {
      show_help(s, "MHQ");
      continue;
    }
    if (command == 'M') return;
    const uint16_t number = s.input.last_number;
    if (number >= 1 && number <= kDatabaseCount) {
      s.database_id = static_cast<uint8_t>(number);
      s.screen_state = SCREEN_DB_MENU;
      return;
    }
  }
}

}  // namespace veldor
