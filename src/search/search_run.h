// Search run: folds the form's criteria, then answers them from index files or by
// reading every data file (the sequential search), filling the hit list.
#pragma once

#include <string_view>

#include "engine/searches.h"

namespace veldor {

struct Session;

// Handler of SCREEN_SEARCH_RUN.
void run_search(Session& s);

// What the searches of the current database read.
[[nodiscard]] SearchScope search_scope(Session& s);

// The screens' sink: the hits go into the session's hit list, the progress lines to the
// screen.
class ScreenSink final : public HitListSink {
 public:
  explicit ScreenSink(Session& s);
  void progress(std::string_view line) override;

 private:
  Session& s_;
};

// The field search of the filled form without the screen change: folds the criteria and
// fills the hit list from the index files (those that `use` allows) or from the data
// files. Returns false, searching nothing, when no slot from 0 to 14 holds a criterion.
[[nodiscard]] bool field_search(Session& s, IndexUse use);

}  // namespace veldor
