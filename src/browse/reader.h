// Record reader: one hit at a time, labelled fields, memo, and the body 18 lines a page.
#pragma once

#include <string>

namespace veldor {

struct Session;

enum class ReaderCommand { kNone, kMain, kSubMenu, kBack };

// Record navigation from the hit at the list's position; sets ScreenState.
void read_hits(Session& s);
ReaderCommand show_record(Session& s, int position);

// Saves the edited memo entry of the loaded block (the W command); when the file cannot
// be written, says so and waits for a key.
void save_memo(Session& s);

// Prints a field text with continuation lines (57-byte runs of whole characters).
void wrap_text(Session& s, const char* text);
// Prints a name list broken at its last "/" or "／" within bytes 0 to 58. May modify text.
void wrap_names(Session& s, char* text);

}  // namespace veldor
