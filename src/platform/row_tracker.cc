/*
 * A byte-by-byte state machine whose cursor and escape state outlive each call, so a line,
 * character or escape sequence may be split between calls. The counts for a line are published
 * only when its LF arrives.
 */
#include "platform/row_tracker.h"

namespace veldor {
namespace {

bool is_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace

void RowTracker::feed(std::string_view sjis) {
  for (char byte : sjis) {
    const unsigned char c = static_cast<unsigned char>(byte);
    if (escape_ == Escape::kStart) {
      // '[' (0x5B) would itself pass the final-byte test below, so it is consumed here.
      escape_ = c == '[' ? Escape::kControl : Escape::kNone;
      continue;
    }
    if (escape_ == Escape::kControl) {
      if (c >= 0x40 && c <= 0x7E) escape_ = Escape::kNone;
      continue;
    }
    switch (c) {
      case 0x1B:
        escape_ = Escape::kStart;
        second_byte_ = false;
        continue;
      case '\n':
        ended_rows_ = rows_;
        ended_columns_ = first_row_columns_;
        first_row_columns_ = 0;
        rows_ = 0;
        column_ = 0;
        second_byte_ = false;
        continue;
      case '\r':
        column_ = 0;
        second_byte_ = false;
        continue;
      case '\b':
        if (column_ > 0) --column_;
        second_byte_ = false;
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7F) continue;
    // A double-byte character that would start in the row's last column goes whole onto
    // the next row, as terminals show a wide character.
    const bool first = !second_byte_ && is_lead(c);
    second_byte_ = first;
    // Wrapping waits for the next printable byte: at width 80, 80 bytes leave rows_ 0 and column_
    // 80; the 81st makes both 1.
    if (column_ >= width_ || (first && column_ == width_ - 1)) {
      ++rows_;
      column_ = 0;
    }
    ++column_;
    if (rows_ == 0 && column_ > first_row_columns_) first_row_columns_ = column_;
  }
}

}  // namespace veldor
