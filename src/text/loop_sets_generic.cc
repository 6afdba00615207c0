// Processors other than x86-64: the portable loops only.
#include "text/loop_sets.h"

namespace veldor {

const SearchLoops* processor_loops(LoopSet) { return nullptr; }

const char* processor_lacks(LoopSet) { return "built for a processor other than x86-64"; }

}  // namespace veldor
