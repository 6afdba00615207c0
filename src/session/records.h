// Record access of the session: the data file and memo file calls of the store, bound to
// the session's data directory, current database and file state.
#pragma once

#include <optional>
#include <string>

#include "store/data_file.h"
#include "store/memo.h"

namespace veldor {

struct Session;

// The files of the current database (no file exists for no database).
[[nodiscard]] DatabaseFiles database_files(Session& s);

// True when data file n of the current database exists as a regular file.
[[nodiscard]] bool data_file_exists(Session& s, int n);
// Finds data file n of the current database and opens it (see find_data_file).
[[nodiscard]] OpenedFile find_data_file(Session& s, int n);
// Makes data file n of the current database the open one (see open_data_file).
void open_data_file(Session& s, int n);
// Closes the open data file, if any, and forgets the loaded memo block.
void close_data_file(Session& s);
// Reads up to 1000 bytes of record r of the open file into the record buffer.
void read_record_head(Session& s, int r);
// Positions the text stream of the open file at record r.
void seek_record(Session& s, int r);

// Reads the memo directory of the current database (see load_memo_directory).
void load_memo_directory(Session& s);
// Makes the memo block of data file `file_number` the loaded one.
void load_memo_block(Session& s, int file_number);

}  // namespace veldor
