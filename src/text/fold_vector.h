// The tables of the 64-byte block form of the fold loop, for processors with byte shuffles
// and compression in 512-bit registers. They are derived from a FoldEngine's entries;
// every character they cannot answer exactly is marked slow and left to the engine's
// scalar step, so the result is the engine's own.
#pragma once

#include <cstdint>

#include "text/fold_step.h"

namespace veldor {

inline constexpr int kFoldExceptionSlots = 2;

struct FoldVectorTables {
  // One-byte characters: the output byte (0 when dropped or slow), and nonzero for slow.
  alignas(64) uint8_t single_out[256];
  alignas(64) uint8_t single_slow[256];
  // Two-byte characters of the lead bytes that change many: each such lead byte has a
  // window of second bytes (base .. base + length - 1, mod 256) placed at offset in one
  // 256-cell space. A cell holds the first output byte (0 when none or slow) and the
  // second (0 when none; nonzero with a first of 0 for slow).
  alignas(64) uint8_t first[256];
  alignas(64) uint8_t second[256];
  // By lead index (lead byte ^ 0x20, less 0xA1; 63 is no lead byte).
  alignas(64) uint8_t window_base[64];
  alignas(64) uint8_t window_length[64];  // 0: no window
  alignas(64) uint8_t window_offset[64];
  // Second bytes that do more than copy the pair and no window holds (0: none), and
  // nonzero for a lead byte whose characters all go to the scalar step.
  alignas(64) uint8_t exception[kFoldExceptionSlots][64];
  alignas(64) uint8_t slow_lead[64];
  // The slow one-byte characters lie in single_slow_low + 0 .. single_slow_span, so a
  // block needs their table only when it holds a byte of that range.
  uint8_t single_slow_low;
  uint8_t single_slow_span;
  bool any_slow_single;
  bool any_slow_lead;
};

// From the engine's entries (only the rows of lead bytes are read in pairs).
void build_fold_vector_tables(const FoldLookups& entries, FoldVectorTables& tables);

// The block loop over these tables is one of the processor-specific loops (loops.h:
// SearchLoops::fold_blocks). It folds from s, a character start, in 64-byte blocks while
// 64 bytes or more lie before the terminator; each character the tables cannot answer
// goes through fold_step. It returns where the scalar loop goes on, fewer than 64 bytes
// before the terminator, reads nothing past the terminator, and d never passes s, so
// dest may be src.

}  // namespace veldor
