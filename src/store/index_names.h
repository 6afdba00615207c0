// Index files as the store sees them: the name of each field's file and the record count
// on its first line, which tells whether the file is still current. The builder is in
// index/, the search that reads them in search/.
#pragma once

#include <cstdint>
#include <string>

#include "store/data_file.h"

namespace veldor {

// Name of the index file of field i: prefix + "IDX" + one upper-case hex digit + ".VLD".
[[nodiscard]] std::string index_file_name(const char* prefix, int field);

// True when the index file of the field exists and its stored count differs from
// `record_count`. A file that cannot be opened is not stale.
[[nodiscard]] bool index_is_stale(const DatabaseFiles& db, int field, uint16_t record_count);

}  // namespace veldor
