// Index search: answers a prepared field search from the index files alone.
#pragma once

#include <cstdint>

namespace veldor {

struct Session;

// Which index files a field search may answer from: every one that exists (the program,
// whose database menu has offered to rebuild the stale ones), or only those that hold
// the database's current record count.
enum class IndexUse : uint8_t { kPresent, kCurrent };

// True when an index file exists for every slot that holds a criterion (the memo slot
// excepted) and for the sort-key field of movies, music and books; with kCurrent, each
// of them must also not be stale.
bool index_search_usable(Session& s, IndexUse use = IndexUse::kPresent);

// Fills the hit list from the index files; the search run has folded the criteria and
// cleared the list.
void index_search(Session& s);

}  // namespace veldor
