// Hit list: three parallel arrays fixed at start-up. Every writer keeps one entry free
// behind the last hit for the end mark, so no index ever reaches past the arrays.
#include "engine/hit_list.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace veldor {

bool HitList::allocate(uint16_t largest_count) {
  const uint32_t entries = static_cast<uint32_t>(largest_count) + 100;
  file_numbers = allocate_zeroed<uint8_t>(entries);
  record_indices = allocate_zeroed<uint8_t>(entries);
  keys = allocate_zeroed<uint16_t>(entries);
  if (!file_numbers || !record_indices || !keys) {
    capacity = 0;
    return false;
  }
  capacity = entries;
  std::memset(record_indices.get(), kEndMark, entries);
  return true;
}

void clear_hits(HitList& hits, uint16_t largest_count) {
  if (hits.capacity > 0) {
    uint32_t last = largest_count;
    if (last >= hits.capacity) last = hits.capacity - 1;
    std::memset(hits.record_indices.get(), kEndMark, last + 1);
  }
  hits.hit_count = 0;
  hits.position = 1;
}

namespace {

// Room for one more hit and the end mark behind it.
bool has_room(const HitList& hits) {
  return static_cast<uint32_t>(hits.hit_count) + 1 < hits.capacity && hits.hit_count < 0xFFFF;
}

}  // namespace

void append_hit(HitList& hits, uint8_t file_number, uint8_t slot) {
  if (!has_room(hits)) return;
  hits.file_numbers[hits.hit_count] = file_number;
  hits.record_indices[hits.hit_count] = slot;
  ++hits.hit_count;
  hits.record_indices[hits.hit_count] = kEndMark;
}

void add_hit_sorted(HitList& hits, uint8_t file_number, uint8_t slot, uint16_t key) {
  if (!has_room(hits)) return;
  const uint32_t n = hits.hit_count;
  hits.file_numbers[n] = kEndMark;
  hits.record_indices[n] = kEndMark;
  hits.keys[n] = kEndKey;
  insert_hit_sorted(file_number, slot, key, hits.file_numbers.get(), hits.record_indices.get(),
                    hits.keys.get(), n);
  ++hits.hit_count;
}

void append_keyed_hit(HitList& hits, uint8_t file_number, uint8_t slot, uint16_t key) {
  if (!has_room(hits)) return;
  const uint32_t n = hits.hit_count;
  hits.file_numbers[n] = file_number;
  hits.record_indices[n] = slot;
  hits.keys[n] = key;
  ++hits.hit_count;
  hits.file_numbers[n + 1] = kEndMark;  // the end marks add_hit_sorted leaves behind
  hits.record_indices[n + 1] = kEndMark;
  hits.keys[n + 1] = kEndKey;
}

// A stable radix sort on the two bytes of the key, the low one first.
void sort_hits_by_key(HitList& hits) {
  const uint32_t n = hits.hit_count;
  if (n < 2) return;
  struct Hit {
    uint8_t file;
    uint8_t slot;
    uint16_t key;
  };
  std::vector<Hit> from(n), to(n);
  for (uint32_t i = 0; i < n; ++i)
    from[i] = {hits.file_numbers[i], hits.record_indices[i], hits.keys[i]};
  for (const int shift : {0, 8}) {
    uint32_t start[257] = {};
    for (const Hit& h : from) ++start[(h.key >> shift & 0xFF) + 1];
    for (int b = 0; b < 256; ++b) start[b + 1] += start[b];
    for (const Hit& h : from) to[start[h.key >> shift & 0xFF]++] = h;
    from.swap(to);
  }
  for (uint32_t i = 0; i < n; ++i) {
    hits.file_numbers[i] = from[i].file;
    hits.record_indices[i] = from[i].slot;
    hits.keys[i] = from[i].key;
  }
}

void insert_hit_sorted(uint8_t file_number, uint8_t slot, uint16_t key, uint8_t* files,
                       uint8_t* records, uint16_t* keys, uint32_t n) {
  // keys[0..n) are in ascending order (every hit was placed here), so the first key
  // greater than the new one is found by binary search: the position a scan from 0 stops
  // at. It is never beyond n, even for the key 65535, which the end mark would not stop.
  const uint32_t p = static_cast<uint32_t>(std::upper_bound(keys, keys + n, key) - keys);
  const uint32_t moving = n - p + 1;  // positions p..n, the end mark included
  std::memmove(files + p + 1, files + p, moving);
  std::memmove(records + p + 1, records + p, moving);
  std::memmove(keys + p + 1, keys + p, moving * sizeof(uint16_t));
  files[p] = file_number;
  records[p] = slot;
  keys[p] = key;
}

}  // namespace veldor
