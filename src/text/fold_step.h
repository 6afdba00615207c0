// One character of the fold loop, over the engine's direct lookups: the spelling filter
// folds the few characters around a place it found with it.
//
// The functions have internal linkage on purpose: no copy of them compiled for a wider
// instruction set (the loop files of x86/) may be the one that the rest of the program
// calls.
#pragma once

#include <cstdint>
#include <cstring>

#include "text/fold_tables.h"

namespace veldor {

// A stored row: a key of 1-4 bytes and a replacement of 0-2 bytes.
struct FoldRow {
  uint8_t key[4];
  uint8_t key_length;
  uint8_t replacement[2];
  uint8_t replacement_length;
};

// Calls visit(row) for every row the folding scans, group by group in stored order, each
// decoded into a FoldRow. A row stored in a group other than its first byte's is never
// scanned, so it is left out.
template <typename Visit>
void for_each_scanned_row(const FoldTable& table, Visit visit) {
  const FoldGroupStarts starts = fold_group_starts(table);
  for (int g = 0; g < kFoldGroups; ++g) {
    for (std::size_t at = starts.offset[g]; at < table.size && table.bytes[at] != 0;
         at += kFoldRowSize) {
      const unsigned char* cell = table.bytes + at;
      if (fold_group(cell[0]) != g) continue;
      FoldRow row{};
      std::memcpy(row.key, cell, 4);
      row.key_length = static_cast<uint8_t>(fold_field_length(cell, 4));
      row.replacement[0] = cell[4];
      row.replacement[1] = cell[5];
      row.replacement_length = static_cast<uint8_t>(fold_field_length(cell + 4, 2));
      visit(row);
    }
  }
}

struct FoldPositions {
  const unsigned char* s;
  unsigned char* d;
};

// What one character does, packed in 32 bits: bytes 0 and 1 the output bytes (the
// character itself when it passes unchanged), byte 2 their number, byte 3 zero. The
// rare cases have byte 3 set to the character's length (1 or 2) and take the slow
// path: bytes 0-1 then hold the first candidate row and byte 2 the number of candidates.
inline constexpr uint32_t kFoldSlowBits = 0xFF000000u;

struct FoldLookups {
  const uint32_t* singles;  // one-byte characters, by byte
  const uint32_t* pairs;    // two-byte characters, by lead byte * 256 + second byte
  const FoldRow* rows;      // candidates of the slow path, in stored order
};

namespace {

// The rare characters: tries the candidate rows in stored order; without a match the
// character is copied (a lead byte alone when the terminator follows it).
[[nodiscard]] inline FoldPositions fold_slow_step(const FoldRow* rows, uint32_t entry,
                                                  const unsigned char* s, unsigned char* d) {
  const std::size_t first = entry & 0xFFFF;
  const std::size_t count = entry >> 16 & 0xFF;
  const std::size_t length = entry >> 24;
  for (std::size_t i = first; i < first + count; ++i) {
    const FoldRow& row = rows[i];
    std::size_t k = 0;
    while (k < row.key_length && row.key[k] == s[k]) ++k;  // stops at the terminator
    if (k < row.key_length) continue;
    if (row.replacement_length > 0) d[0] = row.replacement[0];
    if (row.replacement_length > 1) d[1] = row.replacement[1];
    return {s + row.key_length, d + row.replacement_length};
  }
  d[0] = s[0];
  if (length == 2) d[1] = s[1];
  return {s + length, d + length};
}

// One character at s, not the terminator.
[[nodiscard]] inline FoldPositions fold_step(const FoldLookups& x, const unsigned char* s,
                                             unsigned char* d) {
  const unsigned c = s[0];
  if (fold_lead_byte(c)) {
    const uint32_t e = x.pairs[c << 8 | s[1]];
    if (e & kFoldSlowBits) return fold_slow_step(x.rows, e, s, d);
    const auto out = static_cast<uint16_t>(e);  // s[1] is read: both bytes may be stored
    std::memcpy(d, &out, 2);
    return {s + 2, d + (e >> 16)};
  }
  const uint32_t e = x.singles[c];
  if (e & kFoldSlowBits) return fold_slow_step(x.rows, e, s, d);
  d[0] = static_cast<unsigned char>(e);  // one byte only: in place, d[1] may be s[1]
  return {s + 1, d + (e >> 16)};
}

}  // namespace
}  // namespace veldor
