// Index files: for one field of one database, that field of every record, folded for
// matching, one CR LF line per record after a first line holding the record count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "store/index_names.h"

namespace veldor {

struct Session;

// How a build ended. Progress lines go to the screen as fields are built; the screen that
// started the build tells the user about a failure.
enum class IndexBuildResult : uint8_t {
  kBuilt,           // every chosen field has its index file
  kWriteFailed,     // a write, the sync or the rename failed
  kOutOfDataFiles,  // fewer data files than the record count holds (they vanished)
};

// Builds the index file of every field whose slot (field - 1) of the search form holds
// the mark ○, from the current database's data files. Each file is written under a
// temporary name and renamed into place when complete; a failure ends the whole build
// and leaves no index file of the failed field.
[[nodiscard]] IndexBuildResult build_indexes(Session& s);

}  // namespace veldor
