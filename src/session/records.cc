// Record access of the session.
#include "session/records.h"

#include "session/session.h"

namespace veldor {

// Built afresh on each call, so the lookups below follow a change of database_id or data_dir at
// once.
DatabaseFiles database_files(Session& s) { return {s.files, s.data_dir, s.database().prefix}; }

bool data_file_exists(Session& s, int n) { return data_file_exists(database_files(s), n); }

OpenedFile find_data_file(Session& s, int n) { return find_data_file(database_files(s), n); }

void open_data_file(Session& s, int n) { open_data_file(s.data, database_files(s), n); }

void close_data_file(Session& s) {
  close_data_file(s.data, s.files);
  s.memo.loaded = 0;
}

// Reads from whatever file s.data holds and does not consult database_id, so a change of database
// alone does not redirect it; open_data_file does.
void read_record_head(Session& s, int r) { read_record_head(s.data, s.files, r); }

void seek_record(Session& s, int r) { seek_record(s.data, r); }

void load_memo_directory(Session& s) {
  // With no current database there is no prefix to build a name from, so the name stays empty.
  const std::string name = is_database(s.database_id)
                               ? s.files.resolve(s.data_dir, memo_file_name(s.database().prefix))
                               : std::string();
  load_memo_directory(s.memo, s.files, name);
}

void load_memo_block(Session& s, int file_number) {
  load_memo_block(s.memo, s.files, file_number);
}

}  // namespace veldor
