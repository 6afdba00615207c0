// The program's two fold engines, over the lookups generated at build time: no process
// builds them, and only the pages of them that a fold reads are ever read.
#include "text/fold_engine.h"
#include "text/fold_engine_data.h"

namespace veldor {

// Never destroyed, so that code running during exit can still fold.
const FoldEngine& display_fold_engine() {
  static const FoldEngine* const engine = new FoldEngine(kDisplayFoldEngineData);
  return *engine;
}

const FoldEngine& match_fold_engine() {
  static const FoldEngine* const engine = new FoldEngine(kMatchFoldEngineData);
  return *engine;
}

}  // namespace veldor
