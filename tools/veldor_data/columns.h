// The columns of the record output: which parts of a record are written, in which order.
// `--fields LIST` names them: serial, memo, body, free (the free lines) and the English
// field names; the header line of TSV and CSV and the keys of JSON follow the list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veldor::data_tool {

enum class ColumnKind : uint8_t { kSerial, kField, kMemo, kFree, kBody };

struct Column {
  ColumnKind kind;
  int field = 0;  // the record line, for kField
};

// What a format writes without --fields: the serial, the fields and the memo, and with
// `whole` (CSV and JSON) the free lines and the body too.
[[nodiscard]] std::vector<Column> default_columns(uint8_t database_id, bool whole);
// Reads a comma-separated list of column names. False with a message in *error.
[[nodiscard]] bool parse_columns(uint8_t database_id, std::string_view list,
                                 std::vector<Column>& out, std::string* error);
// The names a list may hold, separated by spaces.
[[nodiscard]] std::string column_names(uint8_t database_id);

}  // namespace veldor::data_tool
