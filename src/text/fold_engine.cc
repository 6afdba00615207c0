// Builds the direct lookups of a fold table and runs the folding loop over them.
#include "text/fold_engine.h"

#include <algorithm>
#include <cstring>

namespace veldor {

namespace {

constexpr uint32_t kSlowBits = kFoldSlowBits;  // byte 3: the slow path's marker

constexpr uint32_t output(unsigned b0, unsigned b1, unsigned length) {
  return b0 | b1 << 8 | length << 16;
}

}  // namespace

uint32_t FoldEngine::entry_for(const Row* candidates, std::size_t count, unsigned c,
                               unsigned c2, int length) {
  if (count == 0) return output(c, c2, static_cast<unsigned>(length));  // unchanged
  const Row& only = candidates[0];
  if (count == 1 && only.key_length == length)
    return output(only.replacement[0], only.replacement[1], only.replacement_length);
  const auto first = static_cast<uint32_t>(own_rows_.size());
  own_rows_.insert(own_rows_.end(), candidates, candidates + count);
  return first | static_cast<uint32_t>(count) << 16 | static_cast<uint32_t>(length) << 24;
}

FoldEngine::FoldEngine(const FoldTable& table)
    : singles_(own_singles_),
      lead_(own_lead_),
      rows_(nullptr),
      row_count_(0),
      own_pairs_(new uint32_t[256 * 256]) {
  pairs_ = own_pairs_.get();
  for (unsigned c = 0; c < 256; ++c) own_lead_[c] = fold_lead_byte(c);
  // Every row in stored order, bucketed by the first byte of its key. A row's group is
  // the group of that byte, so a bucket holds exactly the rows a character beginning
  // with the byte is compared with, in the order the group is scanned.
  std::vector<Row> by_first[256];
  for_each_scanned_row(table,
                       [&by_first](const Row& row) { by_first[row.key[0]].push_back(row); });
  constexpr uint32_t kSlowOne = uint32_t{1} << 24;  // no candidates: copy one byte

  for (unsigned c = 0; c < 256; ++c) {
    if (c == 0 || fold_lead_byte(c)) {
      own_singles_[c] = kSlowOne;  // the terminator; lead bytes, which the loop reads here
                                   // only as the second of a one-byte step, to end that step
    } else if (c == ' ') {
      own_singles_[c] = output(' ', 0, 0);  // skipped
    } else if (fold_group(static_cast<unsigned char>(c)) < 0) {
      own_singles_[c] = output(c, 0, 1);  // 0x2F-0x5A: copied without lookup
    } else {
      own_singles_[c] = entry_for(by_first[c].data(), by_first[c].size(), c, 0, 1);
    }
  }
  // The rows a two-byte character can match: those of its lead byte's bucket whose key
  // goes on with its second byte.
  std::vector<Row> candidates;
  for (unsigned c = 0; c < 256; ++c) {
    if (fold_lead_index(c) >= kFoldLeadBytes) continue;
    uint32_t* row = &own_pairs_[c * 256];
    const std::vector<Row>& bucket = by_first[c];
    row[0] = kSlowOne;  // a lone lead byte before the terminator copies only itself
    for (unsigned c2 = 1; c2 < 256; ++c2) row[c2] = output(c, c2, 2);  // no candidates
    // Only the second bytes that some key of the bucket goes on with have candidates:
    // the bucket's keys of two bytes or more, grouped by their second byte (a stable
    // sort keeps each group in stored order).
    candidates.clear();
    for (const Row& r : bucket)
      if (r.key_length >= 2) candidates.push_back(r);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Row& a, const Row& b) { return a.key[1] < b.key[1]; });
    for (std::size_t i = 0; i < candidates.size();) {
      const unsigned c2 = candidates[i].key[1];
      std::size_t end = i;
      while (end < candidates.size() && candidates[end].key[1] == c2) ++end;
      row[c2] = entry_for(candidates.data() + i, end - i, c, c2, 2);
      i = end;
    }
  }
  rows_ = own_rows_.data();
  row_count_ = own_rows_.size();
}

FoldEngine::FoldEngine(const FoldEngineData& data)
    : singles_(data.singles),
      lead_(data.lead),
      pairs_(data.pairs),
      rows_(data.rows),
      row_count_(data.row_count) {}

// Out of the loop's line: the loop keeps its registers for the common characters.
FoldEngine::Positions FoldEngine::slow_step(uint32_t entry, const unsigned char* s,
                                            unsigned char* d) const {
  return fold_slow_step(rows_, entry, s, d);
}

char* FoldEngine::apply(char* dest, const char* src) const {
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  auto* d = reinterpret_cast<unsigned char*>(dest);
  const uint32_t* const singles = singles_;
  const uint32_t* const pairs = pairs_;
  const bool* const lead = lead_;
  // The source advances by a fixed step on each branch (2 or 4 after a lead byte, else 1
  // or 2), so the next character is read before this one's entry is in. A step of two
  // characters reads both before storing either. The output bytes are stored without a
  // test and d advances by their number: d never passes s, and a byte is stored only
  // where the source has been read already, so dest may be src.
  for (;;) {
    const unsigned c = s[0];
    if (lead[c]) {
      const uint32_t e = pairs[c << 8 | s[1]];  // s[1] is at most the terminator
      if (e & kSlowBits) [[unlikely]] {
        const Positions next = slow_step(e, s, d);
        s = next.s;
        d = next.d;
        continue;
      }
      const auto out = static_cast<uint16_t>(e);  // both bytes in one store
      // s[1] is not the terminator, so s[2] may be read: a second two-byte character
      // is taken in the same step when it is a fast one too.
      const unsigned c2 = s[2];
      if (lead[c2]) {
        const uint32_t e2 = pairs[c2 << 8 | s[3]];  // s[3] is at most the terminator
        if ((e2 & kSlowBits) == 0) [[likely]] {
          const auto out2 = static_cast<uint16_t>(e2);
          std::memcpy(d, &out, 2);
          d += e >> 16;
          std::memcpy(d, &out2, 2);
          d += e2 >> 16;
          s += 4;
          continue;
        }
      }
      std::memcpy(d, &out, 2);
      d += e >> 16;
      s += 2;
    } else {
      const uint32_t e = singles[c];
      if (e & kSlowBits) [[unlikely]] {
        if (c == 0) {
          *d = 0;
          return reinterpret_cast<char*>(d);
        }
        const Positions next = slow_step(e, s, d);
        s = next.s;
        d = next.d;
        continue;
      }
      // c is not the terminator, so s[1] may be read: a second one-byte character is
      // taken in the same step when it is a fast one too (the entries of lead bytes and
      // of the terminator are slow ones).
      const uint32_t e2 = singles[s[1]];
      if ((e2 & kSlowBits) == 0) [[likely]] {
        d[0] = static_cast<unsigned char>(e);
        d += e >> 16;
        d[0] = static_cast<unsigned char>(e2);
        d += e2 >> 16;
        s += 2;
        continue;
      }
      d[0] = static_cast<unsigned char>(e);  // a one-byte key has a one-byte replacement
      d += e >> 16;
      s += 1;
    }
  }
}

}  // namespace veldor
