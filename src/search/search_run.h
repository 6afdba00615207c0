// Search run: folds the form's criteria, then answers them from index files or by
// reading every data file (the sequential search), filling the hit list.
#pragma once

#include <cstdint>

#include "search/index_search.h"

namespace veldor {

struct Session;

// Where the sequential search stands between steps.
struct SearchCursor {
  uint16_t file_number = 0;
  uint16_t slot = 0;
  uint8_t window_first = 0;
  int8_t window_last = -1;
  int32_t window_offset = 0;
  // For each slot of the open file, the smallest record offset above its own (as
  // unsigned 32-bit numbers; 0xFFFFFFFF when there is none), worked out once a file.
  uint32_t next_start[100] = {};
};

// Handler of SCREEN_SEARCH_RUN.
void run_search(Session& s);

// The field search of the filled form without the screen change: folds the criteria and
// fills the hit list from the index files (those that `use` allows) or from the data
// files. Returns false, searching nothing, when no slot from 0 to 14 holds a criterion.
[[nodiscard]] bool field_search(Session& s, IndexUse use);

// Tests records from the cursor on; returns 1 after storing one hit, 0 when no data
// file is left.
int sequential_search_step(Session& s);

// Sort key of a record (movies, books: line 6; music: line 3): its leading decimal
// value in 16 bits, 3000 when below 1000.
uint16_t year_key(uint16_t value);

}  // namespace veldor
