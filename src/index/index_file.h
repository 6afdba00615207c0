// Index files: for one field of one database, that field of every record, folded for
// matching, one CR LF line per record after a first line holding the record count.
#pragma once

#include <string>

namespace veldor {

struct Session;

// Name of the index file of field i: prefix + "IDX" + one upper-case hex digit + ".VLD".
std::string index_file_name(const char* prefix, int field);

// The field number of the database's year field (movies 7, music 4, books 7), or 0.
int year_field(uint8_t database_id);

// Builds the index file of every field whose slot (field - 1) of the search form holds
// the mark ○, from the current database's data files.
void build_indexes(Session& s);

}  // namespace veldor
