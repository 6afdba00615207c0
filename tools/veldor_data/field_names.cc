// English names of the record fields and form lines of every database.
#include <cstdlib>
#include <iterator>

#include "engine/code_lists.h"
#include "store/catalogue.h"
#include "store/record_format.h"
#include "veldor_data/search.h"

namespace veldor::data_tool {

const char* field_name(uint8_t database_id, int line) {
  const DatabaseInfo& db = database_info(database_id);
  // A line outside the fields, negative ones included, gives an empty name instead of reading past
  // field_names.
  return line >= 0 && line < db.field_lines ? db.field_names[line] : "";
}

const char* form_line_name(uint8_t database_id, int n) {
  int slot = 0;
  int code_list = 0;
  if (!form_line(database_id, n, &slot, &code_list)) return "";
  // The memo's slot is checked first, because field_name knows just the lines below field_lines.
  if (slot == memo_slot(database_id)) return "memo";
  return field_name(database_id, slot);
}

int find_form_line(uint8_t database_id, std::string_view name) {
  const int count = form_line_count(database_id);
  // A name made of digits alone is taken as a form line number and is never compared with the
  // field names.
  if (!name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos) {
    const int n = name.size() <= 2 ? std::atoi(std::string(name).c_str()) : 0;
    return n >= 1 && n <= count ? n : 0;
  }
  // The first form line with the name wins. The result is 1-based, so 0 can mean that nothing
  // matched.
  for (int n = 1; n <= count; ++n) {
    if (name == form_line_name(database_id, n)) return n;
  }
  return 0;
}

const char kSearchUsage[] =
    "  veldor-data search --db NAME [--FIELD TEXT]... [--keyword WORDS [--exact]]\n"
    "                     [--format text|tsv|csv|json] [--fields LIST] [--limit N]\n"
    "                     [--count | -q] DIR\n"
    "      Finds what the program's field search (one criterion per form line) and its\n"
    "      keyword search over whole records (loose, or --exact) find, in the same\n"
    "      order, reading current index files where the program would. Both given:\n"
    "      the records both find. Prints one line per hit (text), or the hits in\n"
    "      export's formats; --limit N stops after N hits, --count prints their\n"
    "      number, -q nothing. Exit status 0 when something was found, 1 when\n"
    "      nothing was, 2 on an error. Nothing is written into DIR.\n";

const char kExportUsage[] =
    "  veldor-data export --db NAME [--format tsv|csv|json] [--fields LIST] [--all]\n"
    "                     DIR\n"
    "      Writes every record but the empty ones without a memo (--all: every one)\n"
    "      with its serial, fields, memo, free lines and body: json (the default;\n"
    "      jsonl is the same) one object a line, csv (RFC 4180) or tsv (serial,\n"
    "      fields and memo) with a header line, UTF-8. --fields chooses the columns\n"
    "      and their order: serial, memo, body, free and the field names.\n";

// The order matters to a reader: the search text speaks of --FIELD, and the list of field names
// for it comes last.
void print_search_usage(std::FILE* out) {
  std::fputs(kSearchUsage, out);
  std::fputs(kExportUsage, out);
  print_search_fields(out);
}

void print_search_fields(std::FILE* out) {
  std::fputs(
      "search fields, in form line order (--N for form line N works too; * a list of\n"
      "codes: up to five numbers or names joined by \",\"):\n",
      out);
  for (uint8_t id = 1; id <= kDatabaseCount; ++id) {
    constexpr size_t kIndent = 11;
    constexpr size_t kWidth = 80;
    std::string text = "  ";
    text += kDatabaseTable[id].tool_name;
    // Pads the two spaces and the database name to column 11, where the field names start. A
    // longer name would be cut, so a new tool_name must fit in nine characters.
    text.resize(kIndent, ' ');
    size_t width = kIndent;
    for (int n = 1; n <= form_line_count(id); ++n) {
      int slot = 0;
      int code_list = 0;
      (void)form_line(id, n, &slot, &code_list);
      std::string name = form_line_name(id, n);
      // The star is added before the width is measured, so it counts towards the 80 columns.
      if (code_list != 0) name += '*';
      // The 1 is the space before the name. At width 70 a name of 9 characters ends at 80 and
      // stays, while one of 10 would reach 81 and moves to a new line. The first name of a row is
      // placed whatever its length, so no row is left empty.
      if (width > kIndent && width + 1 + name.size() > kWidth) {
        text += '\n' + std::string(kIndent, ' ');
        width = kIndent;
      } else if (width > kIndent) {
        text += ' ';
        ++width;
      }
      text += name;
      width += name.size();
    }
    text += '\n';
    std::fputs(text.c_str(), out);
  }
}

}  // namespace veldor::data_tool
