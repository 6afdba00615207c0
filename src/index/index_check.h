// Staleness check: on the first visit of a database in a run, offers to rebuild the
// index files whose record count differs from the database's current one.
#pragma once

namespace veldor {

struct Session;

void check_indexes(Session& s);

// True when the index file of the field exists and its stored count differs from the
// database's current one. A file that cannot be opened is not stale.
[[nodiscard]] bool index_is_stale(Session& s, int field);

}  // namespace veldor
