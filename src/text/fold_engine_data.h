// The lookups of the program's two fold engines, written out when the program is built by
// tools/gen_fold_engine_data.cc, which builds each engine from its table as any process
// would (the generated file is in the build directory). The tests compare them with
// engines built from the tables.
#pragma once

#include "text/fold_engine.h"

namespace veldor {

// The match table's engine and the display table's.
extern const FoldEngineData kMatchFoldEngineData;
extern const FoldEngineData kDisplayFoldEngineData;

}  // namespace veldor
