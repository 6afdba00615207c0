// Text folding and matching: the routines every search, the index builder and the
// result list share. They work on zero-terminated Shift-JIS byte strings, write into
// the caller's buffers (in place where allowed) and keep no state between calls.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veldor {

// Folds src into the form in which texts are compared (MatchFoldTable): blanks and some
// punctuation removed, width, case, brackets and kana spellings unified.
// REQUIRES: dest holds strlen(src) + 1 bytes; dest may equal src.
void fold_for_match(char* dest, const char* src);
// The same, returning where it put the terminator (so dest's length needs no scan).
char* fold_for_match_end(char* dest, const char* src);

// Drops CR, LF, half-width and full-width spaces; nothing else changes.
// REQUIRES: as for fold_for_match.
void strip_blanks(char* dest, const char* src);

// 1 when every comma-separated term of pattern occurs in text, or else when the
// pattern is a range low-high and the number that begins text lies in it; otherwise 0.
int16_t match_pattern(const char* text, const char* pattern);
// The same for a text whose length is known.
int16_t match_pattern(const char* text, std::size_t text_length, const char* pattern);

// Copies line n of a record text (lines end in CR LF) into dest without its line end:
// skips n LFs within the first 8000 bytes, then copies up to the next CR, at most 1000
// bytes, and zero-terminates. Never reads at or past `end`, the end of the bytes held in
// memory; a line that starts at or beyond it gives the empty text. Returns the bytes copied.
// REQUIRES: dest holds 1001 bytes.
std::size_t copy_record_line(char* dest, const char* text, const char* end, uint16_t n);

// The two halves of copy_record_line, for a text of `held` bytes. record_line_start is
// where line n starts: behind the n-th LF within the first kRecordLineScan bytes, or at
// kRecordLineScan when there are fewer. copy_record_line_at copies the line that starts
// there (as copy_record_line does), record_line_number reads its leading number as
// leading_number reads the copy, without copying it.
inline constexpr std::size_t kRecordLineScan = 8000;
[[nodiscard]] std::size_t record_line_start(const char* text, std::size_t held, unsigned n);
std::size_t copy_record_line_at(char* dest, const char* text, std::size_t held,
                                std::size_t start);
[[nodiscard]] uint16_t record_line_number(const char* text, std::size_t held, std::size_t start);

}  // namespace veldor
