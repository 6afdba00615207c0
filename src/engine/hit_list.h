// Hit list: the records a search or read-all found, in list order. Three parallel arrays
// sized once at start-up; the slot value 100 ends the list.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/memory.h"

namespace veldor {

constexpr uint8_t kEndMark = 100;
constexpr uint16_t kEndKey = 0xFFFF;

// The arrays come zero-filled from the system: entries that no list reaches cost nothing.
struct HitList {
  SystemArray<uint8_t> file_numbers;
  SystemArray<uint8_t> record_indices;
  SystemArray<uint16_t> keys;  // HitKeys
  uint32_t capacity = 0;             // LargestCount + 100 entries
  uint16_t hit_count = 0;
  uint16_t position = 1;
  uint8_t owner = 0;  // DatabaseId of the hits, 0 for none

  // Allocates the arrays for largest_count + 100 entries; false when memory is refused.
  [[nodiscard]] bool allocate(uint16_t largest_count);
};

// Writes the end mark at indexes 0..largest_count of record_indices; hit_count = 0,
// position = 1.
void clear_hits(HitList& hits, uint16_t largest_count);

// Stores a hit at index hit_count and counts it (places, cooking, trivia, read-all).
// Does nothing when the list is full.
void append_hit(HitList& hits, uint8_t file_number, uint8_t slot);

// Stores a hit in ascending key order, after every hit with an equal key, and counts it
// (movies, music, books).
void add_hit_sorted(HitList& hits, uint8_t file_number, uint8_t slot, uint16_t key);

// Stores a hit at index hit_count with its key and counts it, for a search that puts its
// hits in key order at once at its end (sort_hits_by_key) instead of one at a time.
void append_keyed_hit(HitList& hits, uint8_t file_number, uint8_t slot, uint16_t key);

// Puts the hits in ascending key order, equal keys in the order stored: the list that
// add_hit_sorted gives for the same hits in the same order.
void sort_hits_by_key(HitList& hits);

// Inserts at the first position whose key is greater than `key`, never beyond n, moving
// positions p..n (end mark included) up by one. The caller has written the end marks at
// n and counts the hit itself.
void insert_hit_sorted(uint8_t file_number, uint8_t slot, uint16_t key, uint8_t* files,
                       uint8_t* records, uint16_t* keys, uint32_t n);

}  // namespace veldor
