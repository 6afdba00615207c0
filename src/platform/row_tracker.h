// RowTracker: follows where the cursor of a terminal of a given width stands, from the
// Shift-JIS bytes written to it, so the program knows how many rows a line took once the
// terminal wrapped it (a long answer echoed behind a prompt). One column per byte, as the
// screens count them; escape sequences take none, BS moves back within the row, CR goes
// to the row's start and LF ends the line.
#pragma once

#include <string_view>

namespace veldor {

class RowTracker {
 public:
  // The terminal's width in columns; 0 or less leaves the last known one.
  void set_width(int columns) {
    if (columns > 0) width_ = columns;
  }

  void feed(std::string_view sjis);

  // The line ended by the last LF: the rows below its first that it took, and the
  // farthest column it reached on its first row.
  [[nodiscard]] int ended_line_rows() const { return ended_rows_; }
  [[nodiscard]] int ended_line_columns() const { return ended_columns_; }

 private:
  enum class Escape { kNone, kStart, kControl };

  int width_ = 80;
  int column_ = 0;      // 0..width_; width_ when the row is full and the next byte wraps
  int rows_ = 0;        // rows below the line's first that the cursor has moved on to
  int ended_rows_ = 0;
  int ended_columns_ = 0;
  int first_row_columns_ = 0;  // farthest column the line's first row reached
  bool second_byte_ = false;  // the next byte is the second of a double-byte character
  Escape escape_ = Escape::kNone;
};

}  // namespace veldor
