// The fast form of a fold table: the stored rows turned once into direct lookups, so a
// character costs one or two table reads instead of a scan of its group. Gives the same
// result as fold_reference for every text.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "search/fold_tables.h"

namespace veldor {

class FoldEngine {
 public:
  explicit FoldEngine(const FoldTable& table);

  // REQUIRES: dest holds strlen(src) + 1 bytes; dest may equal src. Allocates nothing.
  void apply(char* dest, const char* src) const;

 private:
  enum Kind : uint8_t {
    kEnd,      // the terminating zero
    kSkip,     // a space
    kRun,      // 0x2F-0x5A: copied without lookup
    kCopy1,    // a one-byte character without rows
    kCopy2,    // a lead byte without rows: the pair is copied
    kReplace,  // exactly one row, whose key is this character
    kRows,     // rows with longer keys begin here: try them in stored order
    kSub,      // a lead byte with rows: look at the second byte
  };
  struct Step {
    Kind kind = kCopy1;
    uint8_t key_length = 0;
    uint8_t replacement_length = 0;
    uint8_t replacement[2] = {0, 0};
    uint8_t row_count = 0;
    uint16_t index = 0;  // sub-table for kSub, first candidate row for kRows
  };
  struct Row {
    uint8_t key[4];
    uint8_t key_length;
    uint8_t replacement[2];
    uint8_t replacement_length;
  };
  using Table = std::array<Step, 256>;

  Step step_for(const std::vector<Row>& candidates, int char_length) const;
  const unsigned char* try_rows(const Step& step, const unsigned char* s,
                                unsigned char*& d) const;

  Table first_;
  std::vector<Table> sub_;
  std::vector<Row> rows_;
};

// The engines of the two tables, built on first use.
const FoldEngine& display_fold_engine();
const FoldEngine& match_fold_engine();

}  // namespace veldor
