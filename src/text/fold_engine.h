// The fast form of a fold table: the stored rows turned once into direct lookups, so a
// character costs one table read instead of a scan of its group. Gives the same result
// as fold_reference for every text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "text/fold_tables.h"
#include "text/fold_vector.h"
#include "text/loops.h"

namespace veldor {

// Which loops an engine runs.
enum class FoldLoop {
  kBest,    // the block loop of its loop set for long texts, where the set has one
  kScalar,  // the scalar loop only
  kBlocks,  // the block loop from the start, wherever 64 bytes lie ahead (for the tests)
};

class FoldEngine {
 public:
  // The block loop is the one of the chosen loop set, or of `set` (none in some sets).
  explicit FoldEngine(const FoldTable& table, FoldLoop loop = FoldLoop::kBest);
  FoldEngine(const FoldTable& table, FoldLoop loop, LoopSet set);

  // REQUIRES: dest holds strlen(src) + 1 bytes; dest may equal src. Allocates nothing.
  // Returns where it put the terminator.
  char* apply(char* dest, const char* src) const;

  [[nodiscard]] bool vectorized() const { return blocks_ != nullptr; }
  // The engine's direct lookups, for folding a step at a time (fold_step.h).
  [[nodiscard]] FoldLookups lookups() const { return {singles_, pairs_.get(), rows_.data()}; }

 private:
  // Entries as fold_step.h describes them.
  using Row = FoldRow;
  using Positions = FoldPositions;

  uint32_t entry_for(const Row* candidates, std::size_t count, unsigned c, unsigned c2,
                     int length);
  // Taken and given by value, so that the loop keeps both positions in registers.
  Positions slow_step(uint32_t entry, const unsigned char* s, unsigned char* d) const;
  // To the terminator, which it writes (then s is left at it); bounded, it stops instead
  // at the first character start `budget` bytes or more in.
  template <bool kBounded>
  Positions apply_scalar(const unsigned char* s, unsigned char* d, std::size_t budget) const;

  uint32_t singles_[256];              // one-byte characters, by byte
  bool lead_[256];                     // whether a byte begins a two-byte character
  // Two-byte characters, by lead byte * 256 + second byte. Only the rows of lead bytes
  // are filled (and ever read), so only their pages are touched.
  std::unique_ptr<uint32_t[]> pairs_;
  std::vector<Row> rows_;              // candidates of the slow path, in stored order
  std::unique_ptr<FoldVectorTables> vector_;  // the block loop's tables, when it has one
  decltype(SearchLoops::fold_blocks) blocks_ = nullptr;  // null: the scalar loop only
  std::size_t block_minimum_;  // bytes the scalar loop takes before the block loop
};

// The engines of the two tables, built on first use.
const FoldEngine& display_fold_engine();
const FoldEngine& match_fold_engine();

}  // namespace veldor
