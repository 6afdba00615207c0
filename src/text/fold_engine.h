// The fast form of a fold table: the stored rows turned once into direct lookups, so a
// character costs one table read instead of a scan of its group. Gives the same result
// as fold_reference for every text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "text/fold_step.h"
#include "text/fold_tables.h"

namespace veldor {

// The direct lookups of an engine as they are built from a table, held elsewhere: the
// program's two engines are made of such lookups generated when the program is built
// (tools/gen_fold_engine_data.cc), so no process builds them.
struct FoldEngineData {
  const uint32_t* singles;   // 256 entries
  const bool* lead;          // 256 entries
  const uint32_t* pairs;     // 256 * 256 entries; only the rows of lead bytes are read
  const FoldRow* rows;
  std::size_t row_count;
};

class FoldEngine {
 public:
  explicit FoldEngine(const FoldTable& table);
  // Over lookups built before, which must outlive the engine.
  explicit FoldEngine(const FoldEngineData& data);
  // The lookups may point into the engine itself: it stays where it was made.
  FoldEngine(const FoldEngine&) = delete;
  FoldEngine& operator=(const FoldEngine&) = delete;

  // The engine's lookups as FoldEngineData holds them: what the generator writes out and
  // the tests compare.
  [[nodiscard]] FoldEngineData data() const {
    return {singles_, lead_, pairs_, rows_, row_count_};
  }

  // REQUIRES: dest holds strlen(src) + 1 bytes; dest may equal src. Allocates nothing.
  // Returns where it put the terminator.
  char* apply(char* dest, const char* src) const;

  // The engine's direct lookups, for folding a step at a time (fold_step.h).
  [[nodiscard]] FoldLookups lookups() const { return {singles_, pairs_, rows_}; }

 private:
  // Entries as fold_step.h describes them.
  using Row = FoldRow;
  using Positions = FoldPositions;

  uint32_t entry_for(const Row* candidates, std::size_t count, unsigned c, unsigned c2,
                     int length);
  // Taken and given by value, so that the loop keeps both positions in registers.
  Positions slow_step(uint32_t entry, const unsigned char* s, unsigned char* d) const;

  // The lookups the loops read: the engine's own tables below, or FoldEngineData's.
  const uint32_t* singles_;            // one-byte characters, by byte
  const bool* lead_;                   // whether a byte begins a two-byte character
  // Two-byte characters, by lead byte * 256 + second byte. Only the rows of lead bytes
  // are filled (and ever read), so only their pages are touched.
  const uint32_t* pairs_;
  const Row* rows_;                    // candidates of the slow path, in stored order
  std::size_t row_count_;

  // The tables of an engine built from a table (unused over FoldEngineData).
  uint32_t own_singles_[256];
  bool own_lead_[256];
  std::unique_ptr<uint32_t[]> own_pairs_;
  std::vector<Row> own_rows_;
};

// The engines of the two tables, over the lookups generated at build time
// (fold_engine_data.h); made on first use.
const FoldEngine& display_fold_engine();
const FoldEngine& match_fold_engine();

}  // namespace veldor
