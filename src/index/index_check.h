// Staleness check: on the first visit of a database in a run, offers to rebuild the
// index files whose record count differs from the database's current one.
#pragma once

namespace veldor {

struct Session;

void check_indexes(Session& s);

}  // namespace veldor
