// Search run: folds the form's criteria, then answers them from index files or by
// reading every data file (the sequential search), filling the hit list.
#pragma once

#include <cstdint>

#include "search/index_search.h"
#include "session/search_state.h"

namespace veldor {

struct Session;

// Handler of SCREEN_SEARCH_RUN.
void run_search(Session& s);

// The field search of the filled form without the screen change: folds the criteria and
// fills the hit list from the index files (those that `use` allows) or from the data
// files. Returns false, searching nothing, when no slot from 0 to 14 holds a criterion.
[[nodiscard]] bool field_search(Session& s, IndexUse use);

// Tests every record from the cursor on and stores the hits (the sequential search).
void sequential_search(Session& s);

}  // namespace veldor
