// Hits of the searches that walk the data files: each record's sort key and the hits
// stored in the order the hit list keeps.
#pragma once

#include <cstdint>

#include "store/record_walker.h"

namespace veldor {

struct Session;

// The sort key of a record for the hit list: year_key of the leading decimal value of the
// database's year line; 0 for the databases whose hits stay in record order.
[[nodiscard]] uint16_t record_sort_key(Session& s, const RecordSpan& record);

// Stores a hit for a search that puts its hits in key order once, at its end, with
// finish_hits (the databases sorted by year; the others keep the order found): the list
// that storing each hit in key order as it is found gives, without moving the list for
// every hit.
void store_hit_for_later(Session& s, uint8_t file_number, uint8_t slot, uint16_t key);
void finish_hits(Session& s);

}  // namespace veldor
