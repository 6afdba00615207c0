// What export writes, read back for pack: JSON Lines (one object a record) and CSV (a
// header line naming the columns, then one row a record), both UTF-8. Each record is
// turned into the text form pack reads (field lines, free lines, body lines, "--"), and
// each line of that text keeps the number of the source line it came from, so that
// pack's messages name the place in the file as given. The serial and the memo are not
// part of a data file: they are read and passed over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veldor::data_tool {

struct TextSource {
  std::string text;                // UTF-8 records in the text form
  std::vector<size_t> source_line;  // by line of text (0-based): its 1-based source line
};

// False after a message on stderr for each record refused (the first few, then a
// count); `csv` chooses CSV, else JSON Lines.
[[nodiscard]] bool exported_to_text(bool csv, uint8_t database_id, std::string_view bytes,
                                    const std::string& source, TextSource& out);

}  // namespace veldor::data_tool
