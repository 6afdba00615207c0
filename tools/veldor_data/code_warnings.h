// Warnings about the code-list lines (genre, category, prefecture) of records. The search
// form writes a chosen code's name into its criterion, and the search finds a line by
// that name wherever it occurs in the folded line: a line that no code of its list would
// find is one that no search by code ever finds. Each name of such a line is warned about
// once (its spellings that fold alike are one name), with the number of records that
// hold it and the place of the first one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace veldor::data_tool {

// The code lists whose lines a database's records hold.
struct CodeListUse {
  uint8_t line;      // 0-based record line
  int list;          // the code list (code_name, code_list_size)
  const char* what;  // the line's English name: "genre", "category", "prefecture"
};
[[nodiscard]] std::vector<CodeListUse> code_list_uses(uint8_t database_id);

// True when a search by some code of `list` finds the Shift-JIS line: the line folded as
// the search folds it, matched against the folded name as the search matches.
[[nodiscard]] bool some_code_finds(int list, std::string_view line);

class CodeNameWarnings {
 public:
  explicit CodeNameWarnings(uint8_t database_id) : database_id_(database_id) {}

  // Tallies one Shift-JIS record; `where` names a 0-based line of it, for the first
  // record that holds a name.
  void add(std::string_view record, const std::function<std::string(size_t)>& where);
  // Prints each name once ("WHERE: warning: ..."), in the order first met, then the
  // names of each list that had one, each such line begun by `prefix`. Returns the
  // number of names warned about.
  long print(std::FILE* out, const std::string& prefix) const;

 private:
  struct Name {
    size_t order;
    CodeListUse use;
    std::string shown;  // UTF-8, cut
    std::string where;  // its first record's line
    long records = 0;
  };

  uint8_t database_id_;
  std::vector<CodeListUse> uses_ = code_list_uses(database_id_);
  std::map<std::pair<int, std::string>, Name> names_;  // by list and folded name
};

}  // namespace veldor::data_tool
