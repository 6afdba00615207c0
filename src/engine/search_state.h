// The criteria of a search: the search form as typed and folded, and the codes last
// chosen. The form screen (or the data tool) fills them, the searches read them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "store/database.h"

namespace veldor {

constexpr int kSlotSize = 80;
// The longest answer the line editor takes, and so the longest criterion typed.
constexpr size_t kMaxLine = 58;

struct SearchForm {
  char slots[kFormSlots][kSlotSize] = {};   // criteria as typed (SearchForm)
  char folded[kFormSlots][kSlotSize] = {};  // FoldedCriteria
  uint8_t highest_slot = 0;                 // HighestSlot
  uint8_t chosen_codes[kMaxChosenCodes] = {};  // ChosenCodes of the last code answer
};

}  // namespace veldor
