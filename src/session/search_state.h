// Search state of the session: the criteria of the search form and where the sequential
// search stands. The form screen fills them, the searches read them.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "store/database.h"

namespace veldor {

constexpr int kSlotSize = 80;

struct SearchForm {
  char slots[kFormSlots][kSlotSize] = {};   // criteria as typed (SearchForm)
  char folded[kFormSlots][kSlotSize] = {};  // FoldedCriteria
  uint8_t highest_slot = 0;                 // HighestSlot
  uint8_t chosen_codes[5] = {};             // ChosenCodes of the last code answer
};

// Where the sequential search stands between steps.
struct SearchCursor {
  uint16_t file_number = 0;
  uint16_t slot = 0;
  uint8_t window_first = 0;
  int8_t window_last = -1;
  int32_t window_offset = 0;
  off_t file_size = -1;  // the file's size when it was opened (-1: not known)
  // For each slot of the open file, the smallest record offset above its own (as
  // unsigned 32-bit numbers; 0xFFFFFFFF when there is none), worked out once a file.
  uint32_t next_start[100] = {};
};

}  // namespace veldor
