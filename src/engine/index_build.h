// The index builder's core: for each chosen field of a database, that field of every
// record, folded for matching, one CR LF line per record after the record count, written
// under a temporary name and renamed into place when complete, all under the data
// directory's exclusive lock. Its progress goes to a sink: the index menu shows it, the
// data tool drops it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/searches.h"

namespace veldor {

// How a build ended. The screen (or command) that started it tells the user about a
// failure.
enum class IndexBuildResult : uint8_t {
  kBuilt,           // every chosen field has its index file
  kWriteFailed,     // a write, the sync or the rename failed, or a repack is unfinished
  kOutOfDataFiles,  // fewer data files than the record count holds (they vanished)
};

class IndexBuildSink {
 public:
  virtual ~IndexBuildSink() = default;
  // The directory's lock is held (the wait for it ends early when a signal arrives).
  virtual void locked() {}
  // Data file number `pass` (1-based, in file order) of field `field` is in.
  virtual void file_indexed(int field, int pass) = 0;
  // The index file of `field` is in place.
  virtual void field_built(int field) = 0;
};

// Builds the index files of `fields` (field numbers, 1 to field_count - 1, ascending) of
// the scope's database from its data files. A failure ends the whole build and leaves no
// index file of the failed field; nothing is written while the directory holds an
// unfinished repack.
[[nodiscard]] IndexBuildResult build_index_files(const SearchScope& scope,
                                                 const std::vector<int>& fields,
                                                 IndexBuildSink& sink);

}  // namespace veldor
