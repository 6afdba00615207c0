// Console output and the capture file. put_text reaches the screen and the capture file;
// everything transient (echo, progress lines, help, erase sequences) reaches the screen
// only.
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"
#include "text/format.h"

namespace veldor {

struct Session;

// The capture file: Shift-JIS, every LF stored as CR LF, written out before every key read.
struct Capture {
  Handle handle = kNoHandle;
  std::string pending;  // converted bytes not yet written
};

// Screen and capture file, byte for byte.
void put_text(Session& s, std::string_view text);
// Screen only.
void put_screen(Session& s, std::string_view text);

// Screen only: on a terminal whose cursor is not at the start of a row, a line end, so
// that what follows begins a row of its own. Piped output and the capture file get
// nothing.
void start_row(Session& s);

// Text read from a file (record lines, memos) through put_text. Control bytes (0x00 to
// 0x1F other than HT, LF and CR, and 0x7F) are shown and captured as "?", so a file can
// never send the terminal a sequence of its own. No such byte is part of a double-byte
// character, so every character stays as it is.
void put_file_text(Session& s, std::string_view text);
// The same text with its control bytes made "?", for screen-only output of file text.
std::string printable_file_text(std::string_view text);
// "\n\n" through put_text, then the erase-display sequence to the screen only.
void clear_screen(Session& s);
// The help screen for the given command letters (screen only).
void show_help(Session& s, const char* letters);

// Writes the capture file's pending bytes out. A write that fails (a full disk) drops
// them rather than keeping them growing without end; the program goes on without them.
void flush_capture(Session& s);

}  // namespace veldor
