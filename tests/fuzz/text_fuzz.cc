// The text routines on arbitrary bytes: folding (into a separate buffer of the exact
// size and in place, and compared with the literal scan of the tables), blank stripping
// and pattern matching (compared with the literal walk of the characters, the input
// split at its first zero byte into text and pattern), the exact keyword test read in
// place, line extraction up to the end of
// the bytes held; and the filter that shows a file's control bytes as "?".
#include <cstring>
#include <memory>
#include <string>

#include "session/output.h"
#include "text/fold_engine.h"
#include "text/fold_tables.h"
#include "text/match_reference.h"
#include "text/narrow.h"
#include "text/spelling_filter.h"
#include "text/stripped_match.h"
#include "text/text.h"

using namespace veldor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);

  // Every control byte (HT, LF and CR aside) and DEL becomes "?", every other byte stays.
  const std::string shown = printable_file_text(std::string_view(bytes, size));
  if (shown.size() != size) __builtin_trap();
  for (size_t i = 0; i < size; ++i) {
    const unsigned char c = data[i];
    const bool control = (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
    if (shown[i] != (control ? '?' : bytes[i])) __builtin_trap();
  }

  // Exactly sized copies, so a read past the terminator leaves the allocation.
  const std::string whole(bytes, size);
  const size_t length = strlen(whole.c_str());
  std::unique_ptr<char[]> src(new char[length + 1]);
  memcpy(src.get(), whole.c_str(), length + 1);
  std::unique_ptr<char[]> dest(new char[length + 1]);

  // Both fold tables: the engine's loop must give what the literal scan of the stored rows
  // gives.
  std::unique_ptr<char[]> want(new char[length + 1]);
  fold_reference(kMatchFoldTable, want.get(), src.get());
  fold_for_match(dest.get(), src.get());
  if (strcmp(dest.get(), want.get()) != 0) __builtin_trap();
  fold_reference(kDisplayFoldTable, want.get(), src.get());
  narrow_for_display(dest.get(), src.get());
  if (strcmp(dest.get(), want.get()) != 0) __builtin_trap();
  strip_blanks(dest.get(), src.get());
  if (strip_reference(src.get()) != dest.get()) __builtin_trap();
  memcpy(dest.get(), src.get(), length + 1);
  fold_for_match(dest.get(), dest.get());
  memcpy(dest.get(), src.get(), length + 1);
  strip_blanks(dest.get(), dest.get());

  // The record text is the raw input, NULs and all, with nothing behind it.
  std::unique_ptr<char[]> record(new char[size ? size : 1]);
  memcpy(record.get(), bytes, size);
  char line[1001];
  const uint16_t n = size >= 2 ? static_cast<uint16_t>(data[0] | data[1] << 8) : 0;
  copy_record_line(line, record.get(), record.get() + size, n);
  copy_record_line(line, record.get(), record.get() + size, static_cast<uint16_t>(n % 16));

  const char* pattern = length < size ? bytes + length + 1 : "";
  const size_t pattern_length = strnlen(pattern, size - (length < size ? length + 1 : size));
  std::unique_ptr<char[]> pat(new char[pattern_length + 1]);
  memcpy(pat.get(), pattern, pattern_length);
  pat[pattern_length] = 0;
  // Terms only where characters begin, as the literal walk finds them.
  if (match_pattern(src.get(), pat.get()) != match_reference(src.get(), pat.get()))
    __builtin_trap();
  // The exact keyword test, its probe chosen on the text itself: what it says is the
  // literal match of the stripped text, for the pattern stripped as the search strips it.
  {
    std::unique_ptr<char[]> term(new char[pattern_length + 1]);
    strip_blanks(term.get(), pat.get());
    StrippedMatch exact(term.get());
    exact.choose(src.get(), length);
    std::unique_ptr<char[]> text(new char[length + 1]);
    memcpy(text.get(), src.get(), length + 1);
    const int16_t want_exact = match_reference(strip_reference(src.get()).c_str(), term.get());
    if (exact.match(text.get(), text.get() + length) != want_exact) __builtin_trap();
  }
  // The loose keyword search's look at the raw text: what the spelling filter tells must
  // be what the literal match says of the text folded by the literal scan.
  std::unique_ptr<char[]> raw(new char[length + 1]);
  memcpy(raw.get(), src.get(), length + 1);
  // As the searches use it: both sides folded first.
  fold_for_match(src.get(), src.get());
  fold_for_match(pat.get(), pat.get());
  const int16_t folded_match = match_pattern(src.get(), pat.get());
  SpellingFilter filter(kMatchFoldTable, match_fold_engine(), pat.get());
  filter.choose(raw.get(), length);
  fold_reference(kMatchFoldTable, want.get(), raw.get());
  const int16_t literal = match_reference(want.get(), pat.get());
  if (literal != folded_match) __builtin_trap();
  const RecordTest told = filter.test(raw.get(), raw.get() + length);
  if (told != RecordTest::kFold && (told == RecordTest::kMatch ? 1 : 0) != literal) __builtin_trap();
  return 0;
}
