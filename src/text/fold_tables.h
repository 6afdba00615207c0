// The two fold tables (width, case and spelling rewrites of Shift-JIS text) in their
// stored form, and the literal lookup over them.
//
// A table is a run of 6-byte rows: a key of one to four bytes padded with spaces, then a
// replacement of zero to two bytes padded with spaces. Rows stand in eight groups by the
// first byte of the key, each group ended by one zero byte. A character is compared only
// with the rows of its group, in stored order, and the first matching row wins; a key
// that begins another key of its group is stored after it.
#pragma once

#include <cstddef>

namespace veldor {

struct FoldTable {
  const unsigned char* bytes;
  std::size_t size;
};

// Typed answers and result-list columns: full-width to half-width, case kept.
extern const FoldTable kDisplayFoldTable;
// Search texts: also upper case, brackets to parentheses, kana and kanji variants merged.
extern const FoldTable kMatchFoldTable;

inline constexpr std::size_t kFoldRowSize = 6;
inline constexpr int kFoldGroups = 8;

// The group of rows a byte is looked up in, or -1 for 0x2F-0x5A (copied without lookup).
[[nodiscard]] constexpr int fold_group(unsigned char first) {
  if (first < 0x2F) return 0;
  if (first <= 0x5A) return -1;
  if (first <= 0x7F) return 1;
  if (first == 0x81) return 2;
  if (first == 0x82) return 3;
  if (first == 0x83) return 4;
  if (first <= 0x9F) return 5;  // 0x80 and 0x84-0x9F
  if (first <= 0xDF) return 6;  // 0xA0-0xDF
  return 7;                     // 0xE0-0xFF
}

// The bytes that begin a two-byte character for the folding routines: 0x81-0x9F and
// 0xE0-0xFF. Flipping bit 5 maps them onto 0xA1-0xDF and nothing else there, so the index
// is the lead byte's number 0-62, and 63 or more for any other byte (only the low 8 bits
// of c count). This is wider than is_sjis_lead (platform/sjis_bytes.h), which the screens
// and the keyboard use: for folding 0xFD-0xFF begin pairs too.
constexpr unsigned kFoldLeadBytes = 63;
[[nodiscard]] constexpr unsigned fold_lead_index(unsigned c) {
  return static_cast<unsigned char>((c ^ 0x20) - 0xA1);
}
[[nodiscard]] constexpr bool fold_lead_byte(unsigned c) {
  return fold_lead_index(c) < kFoldLeadBytes;
}

// Bytes of a space-padded field of a table row before its first space.
[[nodiscard]] constexpr std::size_t fold_field_length(const unsigned char* field,
                                                      std::size_t width) {
  std::size_t n = 0;
  while (n < width && field[n] != ' ') ++n;
  return n;
}

// Offset of the first row of each group within table.bytes.
struct FoldGroupStarts {
  std::size_t offset[kFoldGroups];
};
[[nodiscard]] FoldGroupStarts fold_group_starts(const FoldTable& table);

// The folding algorithm as a literal scan of the stored rows: skip spaces, copy
// 0x2F-0x5A, else the first matching row of the byte's group, else copy the character.
// Slow; the reference that the fast path is checked against.
// REQUIRES: dest holds strlen(src) + 1 bytes; dest may equal src.
void fold_reference(const FoldTable& table, char* dest, const char* src);

}  // namespace veldor
