// Code-name warnings (see code_warnings.h).
#include "veldor_data/code_warnings.h"

#include <algorithm>
#include <set>

#include "platform/encoding.h"
#include "platform/sjis_bytes.h"
#include "engine/code_lists.h"
#include "store/catalogue.h"
#include "text/text.h"
#include "veldor_data/tool.h"

namespace veldor::data_tool {
namespace {

// Cuts at 40 bytes without splitting a two-byte character. If byte 39 is a lead byte, next becomes
// 41, the loop breaks with cut at 39, and 39 bytes plus the dots are shown.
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

// Line n of a record, up to its terminator line: a short record has no such line.
bool record_line(std::string_view record, size_t n, std::string_view& out) {
  size_t start = 0;
  // Stopping at start == record.size() means a final newline does not count as one more, empty
  // line.
  for (size_t line = 0; start < record.size(); ++line) {
    // Tested before the line number, so a record that ends early gives false and never its
    // terminator. Whatever follows the two dashes on that line is ignored.
    if (record.substr(start, 2) == "--") return false;
    size_t end = record.find('\n', start);
    if (end == std::string_view::npos) end = record.size();
    if (line == n) {
      out = record.substr(start, end - start);
      // The record's lines may end in CR LF. The CR has to go, or it would become part of the last
      // name in the line.
      if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
      return true;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace

std::vector<CodeListUse> code_list_uses(uint8_t database_id) {
  std::vector<CodeListUse> uses;
  for (int n = 1; n <= form_line_count(database_id); ++n) {
    int slot = 0;
    int list = 0;
    // Form lines count from 1 while slots are 0-based record lines. A list of 0 means the form
    // line takes free text, so it has no codes to check.
    if (form_line(database_id, n, &slot, &list) && list != 0) {
      uses.push_back({static_cast<uint8_t>(slot), list, database_info(database_id).field_names[slot]});
    }
  }
  return uses;
}

bool some_code_finds(int list, std::string_view line) {
  // As the sequential search takes a line: at most 1000 bytes, folded in place.
  char folded[1001];
  // One byte of the buffer is kept for the terminating NUL. A 1500-byte line is therefore judged
  // by its first 1000 bytes, and a code name that stands after them does not count.
  const size_t length = std::min(line.size(), sizeof folded - 1);
  line.copy(folded, length);
  folded[length] = '\0';
  const char* end = fold_for_match_end(folded, folded);
  const auto folded_length = static_cast<size_t>(end - folded);
  for (int code = 1; code <= code_list_size(list); ++code) {
    // The code name is folded as the line was. Comparing an unfolded name with a folded line would
    // miss spellings that the search treats as equal.
    const std::string criterion = folded_text(code_name(list, code));
    if (match_pattern(folded, folded_length, criterion.c_str()) != 0) return true;
  }
  return false;
}

void CodeNameWarnings::add(std::string_view record,
                           const std::function<std::string(size_t)>& where) {
  // One matching code clears the whole line: in a line of a known and an unknown name, the known
  // one lets a search find the record, so neither is tallied. A record too short to have the line
  // is passed over.
  for (const CodeListUse& use : uses_) {
    std::string_view line;
    if (!record_line(record, use.line, line) || some_code_finds(use.list, line)) continue;
    // A name is what the search compares: its spellings that fold alike are one name,
    // shown as first met; a name twice in a line is one record.
    std::set<std::string> held;
    size_t start = 0;
    // The test is <= because the last name ends at line.size(), which sets start one past it and
    // ends the loop. A trailing comma yields one more, empty name, dropped below.
    while (start <= line.size()) {
      size_t comma = line.find(',', start);
      if (comma == std::string_view::npos) comma = line.size();
      const std::string_view name = line.substr(start, comma - start);
      start = comma + 1;
      std::string folded = folded_text(name);
      // The set gets a copy of the folded name, since the next statement moves the string into the
      // map key.
      if (folded.empty() || !held.insert(folded).second) continue;
      auto [it, added] = names_.try_emplace({use.list, std::move(folded)});
      // The new entry is already in the map here, so the first name gets order 1, the second 2.
      // The callback runs just for a name's first record, which keeps it cheap for repeated names.
      if (added) it->second = Name{names_.size(), use, shown_name(name), where(use.line)};
      ++it->second.records;
    }
  }
}

long CodeNameWarnings::print(std::FILE* out, const std::string& prefix) const {
  std::vector<const Name*> order;
  // The map is ordered by list and folded name, so pointers to its values are sorted by order
  // instead. They stay valid because nothing changes the map while printing.
  for (const auto& entry : names_) order.push_back(&entry.second);
  std::sort(order.begin(), order.end(), [](const Name* a, const Name* b) { return a->order < b->order; });
  const char* database = kDatabaseTable[database_id_].tool_name;
  std::set<int> lists;
  for (const Name* n : order) {
    std::fprintf(out, "%s: warning: %s is not a %s %s, so no search by code finds it", n->where.c_str(),
                 n->shown.c_str(), database, n->use.what);
    if (n->records > 1) std::fprintf(out, "; %ld records hold it, the first here", n->records);
    std::fputc('\n', out);
    lists.insert(n->use.list);
  }
  for (const CodeListUse& use : uses_) {
    // The names of a list are printed only if a warning above came from it.
    if (!lists.count(use.list)) continue;
    std::fprintf(out, "%sthe %s %s names are %s\n", prefix.c_str(), database, use.what,
                 code_names_text(use.list).c_str());
  }
  return static_cast<long>(order.size());
}

}  // namespace veldor::data_tool
