#include "engine/hit_list.h"

#include <gtest/gtest.h>

#include "engine/hit_rows.h"

#include <algorithm>
#include <random>
#include <vector>

namespace veldor {
namespace {

using testing::Hit;
using testing::hits_of;

TEST(HitList, SortedInsertionKeepsEqualKeysInFoundOrder) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;  // inserted in this order; hit i is (file i, slot i)
    std::vector<int> want;       // hit numbers in list order
  };
  const Case cases[] = {
      {"years", {1990, 1985, 1990, 3000, 1985}, {1, 4, 0, 2, 3}},
      {"all without year", {3000, 3000, 3000}, {0, 1, 2}},
      // 65535 is the end mark's own key: the hit still lands at the end, never beyond it.
      {"end key", {65535, 1990, 65535, 0}, {3, 1, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HitList list;
    ASSERT_TRUE(list.allocate(0));
    clear_hits(list, 0);
    for (size_t i = 0; i < c.keys.size(); ++i) {
      add_hit_sorted(list, static_cast<uint8_t>(i), static_cast<uint8_t>(i), c.keys[i]);
    }
    std::vector<Hit> want;
    for (int i : c.want) {
      want.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i), c.keys[i]});
    }
    EXPECT_EQ(hits_of(list), want);
    const uint32_t n = list.hit_count;
    EXPECT_EQ(list.record_indices[n], kEndMark);
    EXPECT_EQ(list.file_numbers[n], kEndMark);
    EXPECT_EQ(list.keys[n], kEndKey);
  }
}

// Many hits with few distinct keys, against a plain stable sort of the same hits: the
// list must stand in key order with equal keys in the order they were found.
TEST(HitList, ManyInsertionsEqualAStableSort) {
  HitList list;
  ASSERT_TRUE(list.allocate(3000));
  clear_hits(list, 3000);
  std::vector<Hit> want;
  uint32_t seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const uint16_t choices[] = {1990, 1985, 3000, 2001, 65535, 1000};
    const uint16_t key = choices[(seed >> 16) % 6];
    const Hit hit{static_cast<uint8_t>(i / 100), static_cast<uint8_t>(i % 100), key};
    add_hit_sorted(list, hit.file, hit.slot, hit.key);
    want.push_back(hit);
  }
  std::stable_sort(want.begin(), want.end(),
                   [](const Hit& a, const Hit& b) { return a.key < b.key; });
  EXPECT_EQ(hits_of(list), want);
  EXPECT_EQ(list.record_indices[list.hit_count], kEndMark);
}

TEST(HitList, InsertNeverPlacesBeyondTheCount) {
  // Positions behind n hold leftovers with small keys; a large key must stop at n.
  uint8_t files[6] = {1, 2, 100, 7, 7, 7};
  uint8_t records[6] = {1, 2, 100, 7, 7, 7};
  uint16_t keys[6] = {1990, 1995, 0xFFFF, 5, 5, 5};
  insert_hit_sorted(9, 9, 0xFFFF, files, records, keys, 2);
  EXPECT_EQ(records[2], 9);
  EXPECT_EQ(keys[2], 0xFFFF);
  EXPECT_EQ(records[3], kEndMark);
  EXPECT_EQ(records[4], 7);  // untouched
}

TEST(HitList, ClearingLeavesNothingOfALongerList) {
  HitList list;
  ASSERT_TRUE(list.allocate(300));
  clear_hits(list, 300);
  for (int i = 0; i < 300; ++i)
    append_hit(list, static_cast<uint8_t>(i / 100), static_cast<uint8_t>(i % 100));
  ASSERT_EQ(list.hit_count, 300);
  list.position = 41;
  clear_hits(list, 300);
  EXPECT_EQ(list.hit_count, 0);
  EXPECT_EQ(list.position, 1);
  for (int i = 0; i < 45; ++i) append_hit(list, 5, static_cast<uint8_t>(i));
  EXPECT_EQ(list.hit_count, 45);
  for (int i = 0; i < 45; ++i) EXPECT_EQ(list.record_indices[i], i);
  for (int i = 45; i <= 300; ++i) ASSERT_EQ(list.record_indices[i], kEndMark) << i;
}

TEST(HitList, FullListKeepsRoomForTheEndMark) {
  HitList list;
  ASSERT_TRUE(list.allocate(0));  // no data anywhere: 100 entries, index 0 cleared
  EXPECT_EQ(list.capacity, 100u);
  clear_hits(list, 0);
  EXPECT_EQ(list.record_indices[0], kEndMark);
  for (int i = 0; i < 150; ++i) append_hit(list, 0, static_cast<uint8_t>(i % 100));
  for (int i = 0; i < 150; ++i) add_hit_sorted(list, 1, 1, 1990);
  EXPECT_EQ(list.hit_count, 99);
  EXPECT_EQ(list.record_indices[99], kEndMark);
}

}  // namespace
}  // namespace veldor

namespace veldor {
namespace {

// Hits stored in the order found and put in key order at the end give the very arrays
// that sorted insertion gives, end marks, what lies behind them and a full list included.
TEST(HitList, KeyedAppendsSortedAtOnceEqualSortedInsertion) {
  std::mt19937 random(17);
  for (const uint16_t largest : {uint16_t{0}, uint16_t{5}, uint16_t{300}}) {
    for (int round = 0; round < 20; ++round) {
      HitList one, all;
      ASSERT_TRUE(one.allocate(largest));
      ASSERT_TRUE(all.allocate(largest));
      // The same stale content behind the list, from an earlier search.
      for (uint32_t i = 0; i < one.capacity; ++i) {
        const auto f = static_cast<uint8_t>(random() % 100);
        const auto k = static_cast<uint16_t>(random());
        one.file_numbers[i] = all.file_numbers[i] = f;
        one.keys[i] = all.keys[i] = k;
      }
      clear_hits(one, largest);
      clear_hits(all, largest);
      const int count = static_cast<int>(random() % (largest + 150));  // may overfill
      for (int i = 0; i < count; ++i) {
        // Few distinct keys, so that ties are many; now and then the end key itself.
        const uint16_t key = random() % 8 == 0 ? 0xFFFF : static_cast<uint16_t>(1980 + random() % 6);
        const auto file = static_cast<uint8_t>(i % 100), slot = static_cast<uint8_t>(i / 100);
        add_hit_sorted(one, file, slot, key);
        append_keyed_hit(all, file, slot, key);
      }
      sort_hits_by_key(all);
      ASSERT_EQ(one.hit_count, all.hit_count);
      for (uint32_t i = 0; i < one.capacity; ++i) {
        ASSERT_EQ(one.file_numbers[i], all.file_numbers[i]) << i;
        ASSERT_EQ(one.record_indices[i], all.record_indices[i]) << i;
        ASSERT_EQ(one.keys[i], all.keys[i]) << i;
      }
    }
  }
}

}  // namespace
}  // namespace veldor
