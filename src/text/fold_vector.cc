// The block tables, derived from the engine's entries, and the block loop over them.
#include "text/fold_vector.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace veldor {

namespace {


// A two-byte character that is copied as it stands.
constexpr uint32_t plain_pair(unsigned c, unsigned c2) { return c | c2 << 8 | 2u << 16; }

struct PairCell {
  uint8_t first;
  uint8_t second;
};

// A window cell: output bytes as stored in the tables, zero bytes meaning none, and
// {0, 1} for a character the tables cannot answer (also when an output byte is zero,
// which the tables could not tell from none).
PairCell pair_cell(uint32_t entry, unsigned c2) {
  constexpr PairCell kSlow{0, 1};
  if ((entry & kFoldSlowBits) != 0 || c2 == 0) return kSlow;
  const unsigned length = entry >> 16 & 0xFF;
  const auto b0 = static_cast<uint8_t>(entry);
  const auto b1 = static_cast<uint8_t>(entry >> 8);
  switch (length) {
    case 0: return {0, 0};
    case 1: return b0 == 0 ? kSlow : PairCell{b0, 0};
    case 2: return b0 == 0 || b1 == 0 ? kSlow : PairCell{b0, b1};
    default: return kSlow;
  }
}

}  // namespace

void build_fold_vector_tables(const FoldLookups& entries, FoldVectorTables& t) {
  t = FoldVectorTables{};
  for (unsigned c = 0; c < 256; ++c) {
    const uint32_t e = entries.singles[c];
    const unsigned length = e >> 16 & 0xFF;
    const auto b0 = static_cast<uint8_t>(e);
    const bool slow = (e & kFoldSlowBits) != 0 || c == 0 || fold_lead_byte(c) || length > 1 ||
                      (length == 1 && b0 == 0);
    t.single_out[c] = slow || length == 0 ? 0 : b0;
    t.single_slow[c] = slow ? 0xFF : 0;
  }
  // The range of the slow ones among the bytes a block reads as one-byte characters.
  unsigned low = 256, high = 0;
  for (unsigned c = 1; c < 256; ++c) {
    if (fold_lead_byte(c) || t.single_slow[c] == 0) continue;
    if (c < low) low = c;
    high = c;
  }
  t.any_slow_single = low <= high;
  t.single_slow_low = static_cast<uint8_t>(t.any_slow_single ? low : 0);
  t.single_slow_span = static_cast<uint8_t>(t.any_slow_single ? high - low : 0);
  // Second bytes (1-255) at which each lead byte does anything but copy the pair.
  std::vector<unsigned> irregular[64];
  for (unsigned c = 0; c < 256; ++c) {
    if (!fold_lead_byte(c)) continue;
    for (unsigned c2 = 1; c2 < 256; ++c2)
      if (entries.pairs[c << 8 | c2] != plain_pair(c, c2)) irregular[fold_lead_index(c)].push_back(c2);
  }
  // Lead bytes with more such bytes than exception slots get a window, the shortest
  // that leaves no more than the slots outside, the most changed lead bytes first,
  // while the cell space lasts.
  unsigned order[63];
  for (unsigned i = 0; i < 63; ++i) order[i] = i;
  std::stable_sort(order, order + 63, [&](unsigned a, unsigned b) {
    return irregular[a].size() > irregular[b].size();
  });
  constexpr std::size_t kSlots = kFoldExceptionSlots;
  unsigned used = 0;
  for (const unsigned i : order) {
    std::vector<unsigned>& bytes = irregular[i];  // ascending
    const std::size_t n = bytes.size();
    if (n <= kSlots) break;
    // A window from bytes[first] over the next n - kSlots of them, cyclically.
    unsigned best_base = 0, best_length = 257;
    for (std::size_t first = 0; first < n; ++first) {
      const unsigned last = bytes[(first + n - kSlots - 1) % n];
      const unsigned length = ((last - bytes[first]) & 0xFF) + 1;
      if (length < best_length) best_length = length, best_base = bytes[first];
    }
    if (used + best_length > 256) {
      t.slow_lead[i] = 0xFF;
      t.any_slow_lead = true;
      bytes.clear();
      continue;
    }
    const unsigned c = (i + 0xA1) ^ 0x20;
    t.window_base[i] = static_cast<uint8_t>(best_base);
    t.window_length[i] = static_cast<uint8_t>(best_length);  // at most 255
    t.window_offset[i] = static_cast<uint8_t>(used);
    for (unsigned k = 0; k < best_length; ++k) {
      const unsigned c2 = (best_base + k) & 0xFF;
      const PairCell cell = pair_cell(entries.pairs[c << 8 | c2], c2);
      t.first[used + k] = cell.first;
      t.second[used + k] = cell.second;
    }
    used += best_length;
    std::vector<unsigned> outside;
    for (unsigned c2 : bytes)
      if (((c2 - best_base) & 0xFF) >= best_length) outside.push_back(c2);
    bytes = outside;
  }
  for (unsigned i = 0; i < 63; ++i)
    for (std::size_t n = 0; n < irregular[i].size(); ++n)
      t.exception[n][i] = static_cast<uint8_t>(irregular[i][n]);
}

}  // namespace veldor
