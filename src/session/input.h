// Keyboard input: line editing that knows double-byte characters, and the one command
// prompt of the program with its classification of answers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/search_state.h"  // kMaxLine

namespace veldor {

struct Session;

enum class ReturnMeans : uint8_t {
  kFreeText = 0,  // never wrong, no message
  kWrong = 1,     // Return alone is a wrong answer
  kNext = 2,      // Return alone stands for N
  kGo = 3,        // Return alone stands for G
  kYes = 4,       // Return alone stands for Y
};

struct InputState {
  char input_line[1026] = {};        // InputLine: the last answer as typed
  char normalised_answer[100] = {};  // NormalisedAnswer
  uint8_t last_command = 0;          // LastCommand
  uint16_t last_number = 0;          // LastNumber
};

// Reads one key byte without echo, after writing the capture file out. Ends the program
// at the end of input (status 0) and on a terminating signal (128 + signal).
int read_key(Session& s);

// Waits for one key press and discards it. A double-byte character typed as the key is
// taken whole, so its second byte does not begin the next answer.
void wait_for_key(Session& s);

// Edits the line in buffer (at least 59 bytes, may hold text) with echo and Backspace,
// until Return or the 58th byte. Other control bytes (0x00 to 0x1F) are ignored.
void read_line(Session& s, char* buffer);

// Reads and classifies one answer. Returns the command letter (upper case), or 0 for an
// accepted number or a wrong answer; for kFreeText the first character or 0xFF.
uint8_t prompt_command(Session& s, const char* letters, uint16_t max_number,
                       ReturnMeans return_means);

}  // namespace veldor
