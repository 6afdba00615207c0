// Builds the direct lookups of a fold table and runs the folding loop over them.
#include "search/fold_engine.h"

#include <cstring>

namespace veldor {

namespace {

// Bytes from '/' (0x2F) to 'Z' (0x5A) are copied in blocks without any table lookup, so a row
// whose key begins with one of them would have no effect.
constexpr bool in_run(unsigned char c) { return c >= 0x2F && c <= 0x5A; }

// Keys and replacements are padded with spaces to a fixed width. An all-space replacement has
// length 0, which makes the matched key vanish from the output.
std::size_t field_length(const unsigned char* field, std::size_t width) {
  std::size_t n = 0;
  while (n < width && field[n] != ' ') ++n;
  return n;
}

}  // namespace

// Picks the cheapest step for a character of char_length bytes. The index of a kRows step is left
// for add to fill in.
FoldEngine::Step FoldEngine::step_for(const std::vector<Row>& candidates,
                                      int char_length) const {
  Step step;
  step.kind = char_length == 1 ? kCopy1 : kCopy2;
  if (candidates.empty()) return step;
  const Row& only = candidates.front();
  // A single row whose key is longer than the character still needs the bytes after it compared,
  // so it goes to kRows.
  if (candidates.size() == 1 && only.key_length == char_length) {
    step.kind = kReplace;
    step.key_length = only.key_length;
    step.replacement_length = only.replacement_length;
    step.replacement[0] = only.replacement[0];
    step.replacement[1] = only.replacement[1];
    return step;
  }
  step.kind = kRows;
  // In a kRows step this is the length of the character, not of a key; try_rows uses it to know
  // how much to copy when no row matches.
  step.key_length = static_cast<uint8_t>(char_length);
  step.row_count = static_cast<uint8_t>(candidates.size());
  return step;
}

FoldEngine::FoldEngine(const FoldTable& table) {
  // Every row in stored order, tagged with its group.
  std::vector<Row> all;
  std::vector<int> group_of_row;
  const FoldGroupStarts starts = fold_group_starts(table);
  for (int g = 0; g < kFoldGroups; ++g) {
    // A group ends at the first row whose key starts with a zero byte, or at the end of the table.
    for (std::size_t at = starts.offset[g]; at < table.size && table.bytes[at] != 0;
         at += kFoldRowSize) {
      const unsigned char* cell = table.bytes + at;
      Row row{};
      std::memcpy(row.key, cell, 4);
      row.key_length = static_cast<uint8_t>(field_length(cell, 4));
      row.replacement[0] = cell[4];
      row.replacement[1] = cell[5];
      row.replacement_length = static_cast<uint8_t>(field_length(cell + 4, 2));
      all.push_back(row);
      group_of_row.push_back(g);
    }
  }
  // The rows a character can match are those of its group whose key begins with it.
  auto candidates = [&](unsigned char c, int c2) {
    std::vector<Row> out;
    for (std::size_t i = 0; i < all.size(); ++i) {
      const Row& row = all[i];
      if (group_of_row[i] != fold_group(c) || row.key[0] != c) continue;
      // With a second byte given, one-byte keys drop out as well; c2 of -1 asks for every row that
      // begins with c.
      if (c2 >= 0 && (row.key_length < 2 || row.key[1] != c2)) continue;
      out.push_back(row);
    }
    return out;
  };
  auto add = [&](const std::vector<Row>& rows, Step& step) {
    if (step.kind != kRows) return;
    // The rows of one step lie side by side in rows_, so a start index and a count are enough to
    // find them.
    step.index = static_cast<uint16_t>(rows_.size());
    rows_.insert(rows_.end(), rows.begin(), rows.end());
  };

  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(b);
    Step& step = first_[c];
    if (c == 0) {
      step.kind = kEnd;
    } else if (c == ' ') {
      step.kind = kSkip;
    } else if (in_run(c)) {
      step.kind = kRun;
    } else if (!fold_lead_byte(c)) {
      const std::vector<Row> rows = candidates(c, -1);
      step = step_for(rows, 1);
      add(rows, step);
    } else if (candidates(c, -1).empty()) {
      // No key begins with this lead byte, so its pairs are copied whole and need no table of
      // their own.
      step.kind = kCopy2;
    } else {
      step.kind = kSub;
      step.index = static_cast<uint16_t>(sub_.size());
      Table sub;
      for (int b2 = 0; b2 < 256; ++b2) {
        const std::vector<Row> rows = candidates(c, b2);
        sub[b2] = step_for(rows, 2);
        add(rows, sub[b2]);
      }
      sub_.push_back(sub);
    }
  }
}

// Tries the candidate rows of a character in stored order; without a match the
// character is copied (a lead byte alone when the terminator follows it).
const unsigned char* FoldEngine::try_rows(const Step& step, const unsigned char* s,
                                          unsigned char*& d) const {
  // The first matching row wins, so stored order decides when one key is the beginning of another.
  for (std::size_t i = step.index; i < std::size_t{step.index} + step.row_count; ++i) {
    const Row& row = rows_[i];
    std::size_t k = 0;
    while (k < row.key_length && row.key[k] == s[k]) ++k;  // stops at the terminator
    if (k < row.key_length) continue;
    if (row.replacement_length > 0) d[0] = row.replacement[0];
    if (row.replacement_length > 1) d[1] = row.replacement[1];
    d += row.replacement_length;
    return s + row.key_length;
  }
  d[0] = s[0];
  if (step.key_length == 2) {  // a lead byte's pair; s[1] is never the terminator here
    d[1] = s[1];
    d += 2;
    return s + 2;
  }
  d += 1;
  return s + 1;
}

// Folding in place works because no step writes more bytes than it has consumed, which keeps d at
// or behind s.
void FoldEngine::apply(char* dest, const char* src) const {
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  auto* d = reinterpret_cast<unsigned char*>(dest);
  for (;;) {
    const unsigned char c = *s;
    const Step& step = first_[c];
    switch (step.kind) {
      case kEnd:
        *d = 0;
        return;
      case kSkip:
        ++s;
        break;
      case kRun: {
        const unsigned char* e = s + 1;
        while (in_run(*e)) ++e;
        const std::size_t n = static_cast<std::size_t>(e - s);
        // In place, "A 12" drops the space and then moves "12" from offset 2 to offset 1. Such
        // ranges can overlap, hence memmove; while nothing has been removed yet, d equals s and
        // the copy is skipped.
        if (d != s) std::memmove(d, s, n);
        d += n;
        s = e;
        break;
      }
      case kCopy1:
        *d++ = c;
        ++s;
        break;
      case kCopy2: {
        const unsigned char c2 = s[1];
        // Taking two bytes here would step over the terminator and read past the text.
        if (c2 == 0) {
          *d++ = c;
          ++s;
          break;
        }
        d[0] = c;
        d[1] = c2;
        d += 2;
        s += 2;
        break;
      }
      case kReplace:
        // A one-byte key has at most a one-byte replacement, so d[1] is never written
        // over an unread source byte.
        d[0] = step.replacement[0];
        if (step.replacement_length > 1) d[1] = step.replacement[1];
        d += step.replacement_length;
        ++s;
        break;
      case kRows:
        s = try_rows(step, s, d);
        break;
      case kSub: {
        const unsigned char c2 = s[1];
        if (c2 == 0) {  // a lone lead byte before the terminator
          *d++ = c;
          ++s;
          break;
        }
        // Pair steps come from step_for with length 2, so they are kCopy2, kReplace or kRows.
        const Step& pair = sub_[step.index][c2];
        if (pair.kind == kCopy2) {
          d[0] = c;
          d[1] = c2;
          d += 2;
          s += 2;
        } else if (pair.kind == kReplace) {
          d[0] = pair.replacement[0];
          // Written even for a shorter replacement: d advances by the real length only, so the
          // next output or the terminator overwrites the spare byte, and both source bytes have
          // been read already.
          d[1] = pair.replacement[1];
          d += pair.replacement_length;
          s += 2;
        } else {
          s = try_rows(pair, s, d);
        }
        break;
      }
    }
  }
}

const FoldEngine& display_fold_engine() {
  // Built once, on the first call; apply changes no member, so threads can share the engine.
  static const FoldEngine engine(kDisplayFoldTable);
  return engine;
}

const FoldEngine& match_fold_engine() {
  static const FoldEngine engine(kMatchFoldTable);
  return engine;
}

}  // namespace veldor
