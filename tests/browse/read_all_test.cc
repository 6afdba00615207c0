/*
 * Checks that read_all enters 100 hits for each data file present, with file numbers and the slots
 * within a file running in the same direction. The fixture's use() picks the database and sizes
 * the hit list, touch_files() creates the files, and the tests then read the hits straight from
 * the session.
 */
#include "browse/read_all.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "browse/browse_fixture.h"
#include "store/data_file.h"

namespace veldor {
namespace {

class ReadAllTest : public testing::BrowseFixture {
 protected:
  // One byte is enough: the hits follow from which files exist, not from what they hold.
  void touch_files(std::initializer_list<int> numbers) {
    for (int n : numbers) dir.write(data_file_name("COOK", n), "x");
  }
  std::pair<int, int> hit(int index) const {
    return {s.hits.file_numbers[index], s.hits.record_indices[index]};
  }
};

TEST_F(ReadAllTest, BothOrdersOverFilesWithAGap) {
  struct Case {
    ReadOrder order;
    std::pair<int, int> first, hundredth, last;
  };
  const Case cases[] = {
      {ReadOrder::kNewestFirst, {3, 99}, {3, 0}, {0, 0}},
      {ReadOrder::kOldestFirst, {0, 0}, {0, 99}, {3, 99}},
  };
  use(kCooking, 3);
  touch_files({0, 1, 3});
  for (const Case& c : cases) {
    // Values that read_all has to replace, so that the checks for position 1 and owner kCooking
    // can fail.
    s.hits.position = 41;
    s.hits.owner = kNoDatabase;
    read_all(s, c.order);
    EXPECT_EQ(s.hits.hit_count, 300);
    EXPECT_EQ(hit(0), c.first);
    EXPECT_EQ(hit(99), c.hundredth);
    EXPECT_EQ(hit(100).first, 1);
    EXPECT_EQ(hit(299), c.last);
    EXPECT_EQ(s.hits.record_indices[300], kEndMark);
    EXPECT_EQ(s.hits.position, 1);
    EXPECT_EQ(s.hits.owner, kCooking);
    EXPECT_EQ(s.return_screen, SCREEN_DB_MENU);
    EXPECT_EQ(s.screen_state, SCREEN_RESULT_LIST);
  }
}

TEST_F(ReadAllTest, FilesAddedDuringTheRunNeverOverfillTheList) {
  use(kCooking, 1);  // counted one file at start-up: room for 200 entries
  touch_files({0, 1, 2, 5});
  read_all(s, ReadOrder::kNewestFirst);
  ASSERT_EQ(s.hits.capacity, 200u);
  EXPECT_EQ(s.hits.hit_count, 199);  // one entry stays for the end mark
  EXPECT_EQ(s.hits.record_indices[199], kEndMark);
  EXPECT_EQ(hit(0), std::make_pair(5, 99));
}

}  // namespace
}  // namespace veldor
