// codes: the code lists of the search form (genre, category, prefecture), and the check
// that a record's code-list lines hold only names of their list: the form writes these
// names into a criterion, so a name outside the list is never found by a code search.
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/encoding.h"
#include "platform/sjis_bytes.h"
#include "engine/code_lists.h"
#include "text/text.h"
#include "store/catalogue.h"
#include "store/record_format.h"
#include "veldor_data/tool.h"

namespace veldor::data_tool {
namespace {

// Which record line of which database a code list fills.
// A line of a database's records that holds names of a code list: the form lines that
// open a code list, in form order, as the database table gives them.
struct CodeListUse {
  uint8_t database_id;
  uint8_t line;      // 0-based record line
  int list;          // the code list (code_name, code_list_size)
  const char* what;  // the line's English name: "genre", "category", "prefecture"
};

std::vector<CodeListUse> code_list_uses(uint8_t database_id) {
  std::vector<CodeListUse> uses;
  for (int n = 1; n <= form_line_count(database_id); ++n) {
    int slot = 0;
    int list = 0;
    if (form_line(database_id, n, &slot, &list) && list != 0) {
      uses.push_back({database_id, static_cast<uint8_t>(slot), list,
                      database_info(database_id).field_names[slot]});
    }
  }
  return uses;
}

// The place of a record line in words, for the lines that hold code names.
const char* ordinal(uint8_t line) {
  constexpr const char* kOrdinals[] = {"first", "second", "third", "fourth"};
  return line < std::size(kOrdinals) ? kOrdinals[line] : "next";
}

std::string shown_name(std::string_view sjis) {
  constexpr size_t kShown = 40;
  if (sjis.size() <= kShown) return sjis_to_utf8(sjis);
  size_t cut = 0;
  while (cut < kShown) {
    const size_t next = cut + (is_sjis_lead(static_cast<unsigned char>(sjis[cut])) ? 2 : 1);
    if (next > kShown) break;
    cut = next;
  }
  return sjis_to_utf8(sjis.substr(0, cut)) + "...";
}

bool record_line(std::string_view record, size_t n, std::string_view& out) {
  size_t start = 0;
  for (size_t line = 0; start < record.size(); ++line) {
    if (record.substr(start, 2) == "--") return false;
    size_t end = record.find('\n', start);
    if (end == std::string_view::npos) end = record.size();
    if (line == n) {
      out = record.substr(start, end - start);
      if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
      return true;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace

std::string folded_text(std::string_view sjis) {
  const std::string source(sjis);
  std::string out(source.size() + 1, '\0');
  fold_for_match(out.data(), source.c_str());
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

int code_by_folded_name(int list, const std::string& folded_name) {
  for (int code = 1; code <= code_list_size(list); ++code) {
    if (folded_text(code_name(list, code)) == folded_name) return code;
  }
  return 0;
}

std::string code_names_text(int list) {
  std::string out;
  for (int code = 1; code <= code_list_size(list); ++code) {
    if (code > 1) out += ' ';
    out += sjis_to_utf8(code_name(list, code));
  }
  return out;
}

std::vector<std::pair<size_t, std::string>> code_name_warnings(uint8_t database_id,
                                                               std::string_view record) {
  std::vector<std::pair<size_t, std::string>> warnings;
  for (const CodeListUse& list : code_list_uses(database_id)) {
    std::string_view line;
    if (!record_line(record, list.line, line)) continue;
    size_t start = 0;
    while (start <= line.size()) {
      size_t comma = line.find(',', start);
      if (comma == std::string_view::npos) comma = line.size();
      const std::string_view name = line.substr(start, comma - start);
      const std::string name_folded = folded_text(name);
      if (!name_folded.empty() && code_by_folded_name(list.list, name_folded) == 0) {
        warnings.emplace_back(
            list.line, "warning: " + shown_name(name) + " is not a " +
                           kDatabaseTable[database_id].tool_name + " " + list.what +
                           ", so no search by code finds it; the " + list.what + " names are " +
                           code_names_text(list.list));
      }
      start = comma + 1;
    }
  }
  return warnings;
}

int codes(const Options& o) {
  uint8_t only = kNoDatabase;
  if (!o.db.empty()) {
    only = database_by_name(o.db);
    if (only == kNoDatabase) return unknown_database("codes", o.db);
  }
  if (!o.inputs.empty()) {
    std::fprintf(stderr, "veldor-data codes: takes no arguments but --db NAME\n");
    return kCannotRun;
  }
  std::string out;
  for (uint8_t id = 1; id <= kDatabaseCount; ++id) {
    if (only != kNoDatabase && id != only) continue;
    for (const CodeListUse& list : code_list_uses(id)) {
      out += std::string(kDatabaseTable[id].tool_name) + " " + list.what + ", the " +
             ordinal(list.line) + " line of a record:\n";
      for (int code = 1; code <= code_list_size(list.list); ++code) {
        char number[16];
        std::snprintf(number, sizeof number, "%4d ", code);
        out += number + sjis_to_utf8(code_name(list.list, code)) + "\n";
      }
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return kDone;
}

}  // namespace veldor::data_tool
