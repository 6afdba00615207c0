// What one processor family offers the dispatcher in loops.cc: the loops of each
// instruction set this build has for it, where the processor runs them. One file per
// family defines these (x86/x86_loops.cc; loop_sets_generic.cc for every other one).
#pragma once

#include "text/loops.h"

namespace veldor {

// The loops of `set`, or null when this build or this processor lacks them; the
// portable set is the dispatcher's own and is never asked for.
[[nodiscard]] const SearchLoops* processor_loops(LoopSet set);
// Why processor_loops(set) is null.
[[nodiscard]] const char* processor_lacks(LoopSet set);

}  // namespace veldor
