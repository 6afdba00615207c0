// Read-all: every record of the current database, newest first or oldest first.
#pragma once

namespace veldor {

struct Session;

enum class ReadOrder { kNewestFirst, kOldestFirst };

// Handler of SCREEN_READ_NEWEST and SCREEN_READ_OLDEST.
void read_all(Session& s, ReadOrder order);

}  // namespace veldor
