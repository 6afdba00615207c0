// Search state of the session: the criteria of the search form and where the sequential
// search stands. The form screen fills them, the searches read them.
#pragma once

#include <cstdint>

#include "store/database.h"

namespace veldor {

constexpr int kSlotSize = 80;

struct SearchForm {
  char slots[kFormSlots][kSlotSize] = {};   // criteria as typed (SearchForm)
  char folded[kFormSlots][kSlotSize] = {};  // FoldedCriteria
  uint8_t highest_slot = 0;                 // HighestSlot
  uint8_t chosen_codes[kMaxChosenCodes] = {};             // ChosenCodes of the last code answer
};

// Where the sequential search stands between steps: the data file and the slot to test next.
struct SearchCursor {
  uint16_t file_number = 0;
  uint16_t slot = 0;
};

}  // namespace veldor
