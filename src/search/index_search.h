// Index search: answers a prepared field search from the index files alone.
#pragma once

namespace veldor {

struct Session;

// True when an index file exists for every slot that holds a criterion (the memo slot
// excepted) and for the sort-key field of movies, music and books.
bool index_search_usable(Session& s);

// Fills the hit list from the index files; the search run has folded the criteria and
// cleared the list.
void index_search(Session& s);

}  // namespace veldor
