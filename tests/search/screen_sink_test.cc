#include <gtest/gtest.h>

#include <string>

#include "search/search_run.h"
#include "session/shell_fixture.h"

namespace veldor::testing {
namespace {

using ScreenSinkTest = ShellTest;

// The screens' sink: progress lines on the screen and never in the capture file, hits in
// the session's hit list in the database's order.
TEST_F(ScreenSinkTest, ProgressOnTheScreenOnlyHitsInTheSessionList) {
  open_capture();
  s().database_id = kMovies;
  ASSERT_TRUE(s().hits.allocate(100));
  clear_hits(s().hits, 100);
  ScreenSink sink(s());
  sink.hit(0, 5, 1990);
  sink.progress(sj("通常検索中  (100件)  該当数  (1件)\r"));
  sink.hit(2, 1, 1985);
  sink.progress(sj("通常検索中  (300件)  該当数  (2件)\r"));
  EXPECT_EQ(sink.count(), 2);
  sink.finish();
  EXPECT_EQ(console_.screen, sj("通常検索中  (100件)  該当数  (1件)\r"
                                "通常検索中  (300件)  該当数  (2件)\r"));
  EXPECT_EQ(capture(), "");
  EXPECT_EQ(s().hits.hit_count, 2);
  EXPECT_EQ(s().hits.file_numbers[0], 2);  // 1985 before 1990
  EXPECT_EQ(s().hits.record_indices[0], 1);
  EXPECT_EQ(s().hits.file_numbers[1], 0);
  EXPECT_EQ(s().hits.record_indices[1], 5);
}

}  // namespace
}  // namespace veldor::testing
