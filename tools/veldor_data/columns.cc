// Columns of the record output (see columns.h).
#include "veldor_data/columns.h"

#include "store/catalogue.h"
#include "veldor_data/search.h"

namespace veldor::data_tool {
namespace {

// Every column of a database, in record order, with its name.
std::vector<std::pair<std::string, Column>> all_columns(uint8_t database_id) {
  const DatabaseInfo& layout = kDatabaseTable[database_id];
  // The order here is the order default_columns writes, and the names are those parse_columns
  // accepts. A column added here therefore shows up in the defaults, the --fields check and its
  // error text together.
  std::vector<std::pair<std::string, Column>> all{{"serial", {ColumnKind::kSerial}}};
  for (int i = 0; i < layout.field_lines; ++i) {
    all.push_back({field_name(database_id, i), {ColumnKind::kField, i}});
  }
  all.push_back({"memo", {ColumnKind::kMemo}});
  // A database without free lines has no "free" column, so --fields free is refused for it.
  if (layout.free_lines > 0) all.push_back({"free", {ColumnKind::kFree}});
  all.push_back({"body", {ColumnKind::kBody}});
  return all;
}

}  // namespace

std::vector<Column> default_columns(uint8_t database_id, bool whole) {
  std::vector<Column> columns;
  for (const auto& [name, column] : all_columns(database_id)) {
    // Without whole, the free lines and the body are left out; the serial, the fields and the memo
    // remain in their order.
    if (whole || (column.kind != ColumnKind::kFree && column.kind != ColumnKind::kBody)) {
      columns.push_back(column);
    }
  }
  return columns;
}

bool parse_columns(uint8_t database_id, std::string_view list, std::vector<Column>& out,
                   std::string* error) {
  const auto all = all_columns(database_id);
  // Earlier contents are dropped. After a failure out still holds the columns read before the
  // unknown name, so use it only when the result is true.
  out.clear();
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    // With no comma left, comma - start is a huge count, which substr cuts to the rest of the
    // list. Names are compared exactly, so a space after a comma makes a name unknown.
    const std::string_view name = list.substr(start, comma - start);
    bool found = false;
    for (const auto& [known, column] : all) {
      if (name == known) {
        // Nothing checks for repeats: a name listed twice gives its column twice, in the places
        // asked for.
        out.push_back(column);
        found = true;
        break;
      }
    }
    if (!found) {
      *error = "--fields: " + std::string(kDatabaseTable[database_id].tool_name) +
               " has no field \"" + std::string(name) + "\"; the names: " +
               column_names(database_id);
      return false;
    }
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

std::string column_names(uint8_t database_id) {
  std::string names;
  for (const auto& [name, column] : all_columns(database_id)) {
    if (!names.empty()) names += ' ';
    names += name;
  }
  return names;
}

}  // namespace veldor::data_tool
