// Index files: for one field of one database, that field of every record, folded for
// matching, one CR LF line per record after a first line holding the record count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/index_build.h"
#include "store/index_names.h"

namespace veldor {

struct Session;

// Builds the index file of every field whose slot (field - 1) of the search form holds
// the mark ○, from the current database's data files. Each file is written under a
// temporary name and renamed into place when complete; a failure ends the whole build
// and leaves no index file of the failed field.
[[nodiscard]] IndexBuildResult build_indexes(Session& s);

}  // namespace veldor
