// codes: the code lists of the search form (genre, category, prefecture), and the texts
// of their names as criteria hold them.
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
#include "veldor_data/code_warnings.h"
#include "veldor_data/tool.h"

namespace veldor::data_tool {
namespace {

// The place of a record line in words, for the lines that hold code names.
const char* ordinal(uint8_t line) {
  constexpr const char* kOrdinals[] = {"first", "second", "third", "fourth"};
  // The argument is 0-based: 0 gives "first" and 3 gives "fourth". From 4 on the text is "next",
  // so the table is never read past its end.
  return line < std::size(kOrdinals) ? kOrdinals[line] : "next";
}

}  // namespace

std::string folded_text(std::string_view sjis) {
  const std::string source(sjis);
  // The buffer has the source's length plus a NUL, so the folded text must not be longer than its
  // source. The resize below cuts the string at the NUL that ends the folded text.
  std::string out(source.size() + 1, '\0');
  fold_for_match(out.data(), source.c_str());
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

// The caller passes a name already put through folded_text, as the comparison is exact. Codes
// start at 1, which leaves 0 free to mean that no name matched. If two names fold alike, the lower
// code wins.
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

int codes(const Options& o) {
  // kNoDatabase stands for "no filter" in the loop below, so a --db name that is not found must
  // return here. Otherwise a mistyped name would list every database.
  uint8_t only = kNoDatabase;
  if (!o.db.empty()) {
    only = database_by_name(o.db);
    if (only == kNoDatabase) return unknown_database("codes", o.db);
  }
  if (!o.inputs.empty()) {
    std::fprintf(stderr, "veldor-data codes: takes no arguments but --db NAME\n");
    return kCannotRun;
  }
  // The text is gathered first and written in one call after the loops.
  std::string out;
  for (uint8_t id = 1; id <= kDatabaseCount; ++id) {
    if (only != kNoDatabase && id != only) continue;
    for (const CodeListUse& list : code_list_uses(id)) {
      out += std::string(kDatabaseTable[id].tool_name) + " " + list.what + ", the " +
             ordinal(list.line) + " line of a record:\n";
      for (int code = 1; code <= code_list_size(list.list); ++code) {
        char number[16];
        // The number is right-aligned in four columns, so code 7 and code 12 line their names up.
        std::snprintf(number, sizeof number, "%4d ", code);
        out += number + sjis_to_utf8(code_name(list.list, code)) + "\n";
      }
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return kDone;
}

}  // namespace veldor::data_tool
