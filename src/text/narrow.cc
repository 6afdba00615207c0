// Width narrowing: the folding loop run with the display table.
#include "text/narrow.h"

#include "text/fold_engine.h"

namespace veldor {
namespace {

bool all_ascii(const char* text) {
  for (; *text != '\0'; ++text)
    if (static_cast<unsigned char>(*text) >= 0x80) return false;
  return true;
}

}  // namespace

// A text of one-byte ASCII characters (most typed answers: a menu number, Y, N, G) goes
// through the table's own scan, which gives what the engine gives and costs a few rows a
// character: the engine's lookups are made only once some text needs them.
void narrow_for_display(char* dest, const char* src) {
  if (all_ascii(src)) {
    fold_reference(kDisplayFoldTable, dest, src);
  } else {
    display_fold_engine().apply(dest, src);
  }
}

}  // namespace veldor
