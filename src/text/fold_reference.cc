// The literal group scan over a stored fold table.
#include "text/fold_tables.h"

namespace veldor {

FoldGroupStarts fold_group_starts(const FoldTable& table) {
  FoldGroupStarts starts{};
  std::size_t at = 0;
  for (int g = 0; g < kFoldGroups; ++g) {
    starts.offset[g] = at;
    while (at < table.size && table.bytes[at] != 0) at += kFoldRowSize;
    ++at;  // the zero byte that ends the group
  }
  return starts;
}

namespace {


}  // namespace

void fold_reference(const FoldTable& table, char* dest, const char* src) {
  const FoldGroupStarts starts = fold_group_starts(table);
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  auto* d = reinterpret_cast<unsigned char*>(dest);
  for (;;) {
    while (*s == ' ') ++s;
    const unsigned char c = *s;
    if (c == 0) {
      *d = 0;
      return;
    }
    const int group = fold_group(c);
    if (group < 0) {
      *d++ = c;
      ++s;
      continue;
    }
    bool matched = false;
    for (std::size_t at = starts.offset[group]; at < table.size && table.bytes[at] != 0;
         at += kFoldRowSize) {
      const unsigned char* row = table.bytes + at;
      const std::size_t key_length = fold_field_length(row, 4);
      std::size_t k = 0;
      while (k < key_length && row[k] == s[k]) ++k;  // stops at the terminator
      if (k < key_length) continue;
      const std::size_t replacement_length = fold_field_length(row + 4, 2);
      // Read the key fully before writing: dest may be src.
      const unsigned char r0 = row[4], r1 = row[5];
      s += key_length;
      if (replacement_length > 0) *d++ = r0;
      if (replacement_length > 1) *d++ = r1;
      matched = true;
      break;
    }
    if (matched) continue;
    *d++ = c;
    ++s;
    if (fold_lead_byte(c) && *s != 0) *d++ = *s++;
  }
}

}  // namespace veldor
