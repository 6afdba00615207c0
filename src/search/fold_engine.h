// The fast form of a fold table: the stored rows turned once into direct lookups, so a
// character costs one table read instead of a scan of its group. Gives the same result
// as fold_reference for every text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "search/fold_tables.h"

namespace veldor {

class FoldEngine {
 public:
  explicit FoldEngine(const FoldTable& table);

  // REQUIRES: dest holds strlen(src) + 1 bytes; dest may equal src. Allocates nothing.
  void apply(char* dest, const char* src) const;

 private:
  // What one character does, packed in 32 bits: bytes 0 and 1 the output bytes (the
  // character itself when it passes unchanged), byte 2 their number, byte 3 zero. The
  // rare cases have byte 3 set to the character's length (1 or 2) and take the slow
  // path: bytes 0-1 then hold the first candidate row in rows_ and byte 2 the number
  // of candidates. They are the terminator, a lead byte before it, and characters that
  // begin keys of more than one character.
  struct Row {
    uint8_t key[4];
    uint8_t key_length;
    uint8_t replacement[2];
    uint8_t replacement_length;
  };

  uint32_t entry_for(const std::vector<Row>& candidates, unsigned c, unsigned c2, int length);
  struct Positions {
    const unsigned char* s;
    unsigned char* d;
  };
  // Taken and given by value, so that the loop keeps both positions in registers.
  Positions slow_step(uint32_t entry, const unsigned char* s, unsigned char* d) const;

  uint32_t singles_[256];              // one-byte characters, by byte
  bool lead_[256];                     // whether a byte begins a two-byte character
  // Two-byte characters, by lead byte * 256 + second byte. Only the rows of lead bytes
  // are filled (and ever read), so only their pages are touched.
  std::unique_ptr<uint32_t[]> pairs_;
  std::vector<Row> rows_;              // candidates of the slow path, in stored order
};

// The engines of the two tables, built on first use.
const FoldEngine& display_fold_engine();
const FoldEngine& match_fold_engine();

}  // namespace veldor
