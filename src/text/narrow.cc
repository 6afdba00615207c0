// Width narrowing: the folding loop run with the display table.
#include "text/narrow.h"

#include "text/fold_engine.h"

namespace veldor {

void narrow_for_display(char* dest, const char* src) { display_fold_engine().apply(dest, src); }

}  // namespace veldor
