// The index builder as the index menu runs it: the chosen fields built by the builder's
// core, its progress shown on the screen.
#include "index/index_file.h"

#include <vector>

#include "engine/index_build.h"
#include "index/index_texts.h"
#include "search/search_run.h"
#include "text/characters.h"
#include "text/format.h"
#include "session/quit.h"
#include "session/session.h"

namespace veldor {
namespace {

class ScreenBuildSink final : public IndexBuildSink {
 public:
  explicit ScreenBuildSink(Session& s) : s_(s) {}
  void locked() override { end_if_signalled(s_); }  // the wait for the lock was cut short
  void file_indexed(int field, int pass) override {
    put_screen(s_, format(texts::kIndexBuildProgress, field, pass));
  }
  void field_built(int) override { put_screen(s_, "\n"); }

 private:
  Session& s_;
};

}  // namespace

IndexBuildResult build_indexes(Session& s) {
  put_screen(s, "\n\n");
  std::vector<int> fields;
  const int field_count = s.database().field_count;
  for (int field = 1; field < field_count && field <= kFormSlots; ++field) {
    if (has_character(s.form.slots[field - 1], kSlotSize, texts::kIndexMarkChosen)) {
      fields.push_back(field);
    }
  }
  ScreenBuildSink sink(s);
  return build_index_files(search_scope(s), fields, sink);
}

}  // namespace veldor
