#include "platform/row_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldor {
namespace {

// The prompt of the record reader: 42 columns.
const std::string kPrompt =
    "\x81y\x93\xC7\x8Fo\x92\x86\x81z  \x83R\x83}\x83\x93\x83h(M,S,F,N,R,B,C,W,H,Q)=";

TEST(RowTracker, CountsTheRowsALineWrappedOnto) {
  struct Case {
    const char* what;
    int width;
    std::vector<std::string> writes;  // written in this order
    int rows;     // rows below the first
    int columns;  // the farthest column of the first row
  };
  const Case cases[] = {
      {"one column short of the row", 80, {kPrompt, std::string(37, 'x'), "\n"}, 0, 79},
      {"the row exactly full", 80, {kPrompt, std::string(38, 'x'), "\n"}, 0, 80},
      {"one column more", 80, {kPrompt, std::string(39, 'x'), "\n"}, 1, 80},
      {"the longest answer", 80, {kPrompt, std::string(57, 'x'), "\n"}, 1, 80},
      {"a wider terminal", 100, {kPrompt, std::string(57, 'x'), "\n"}, 0, 99},
      {"three rows", 40, {kPrompt, std::string(57, 'x'), "\n"}, 2, 40},
      {"the echo one byte at a time", 80, {kPrompt, "x", "x", "x", std::string(36, 'x'), "\n"}, 1, 80},
      // A double-byte character never starts in the last column: it goes to the next row.
      {"kana at the row's end", 80, {kPrompt, std::string(37, 'x'), "\x83\x41", "\n"}, 1, 79},
      {"kana filling the row", 80, {kPrompt, std::string(36, 'x'), "\x83\x41", "\n"}, 0, 80},
      // Backspace moves back within its row, never back over a wrap (as on the terminal);
      // the first row counts as far as it was written.
      {"backspace at a wrap", 80, {kPrompt, std::string(39, 'x'), "\b \b", "\b \b", "\n"}, 1, 80},
      {"a double-byte backspace", 80, {kPrompt, std::string(36, 'x'), "\x83\x41", "\b\b  \b\b", "\n"}, 0, 80},
      // Escape sequences take no columns; CR starts the row again.
      {"escape sequences", 80, {"\x1B[A\x1B[2J", std::string(80, 'x'), "\x1B[K\n"}, 0, 80},
      {"a progress line", 80, {std::string(70, 'x'), "\r", std::string(70, 'y'), "\n"}, 0, 70},
      {"only the last line counts", 80, {std::string(200, 'x'), "\n", "short\n"}, 0, 5},
      {"a line of three rows", 80, {std::string(161, 'x'), "\n"}, 2, 80},
  };
  for (const Case& c : cases) {
    RowTracker rows;
    rows.set_width(c.width);
    for (const std::string& w : c.writes) rows.feed(w);
    EXPECT_EQ(rows.ended_line_rows(), c.rows) << c.what;
    EXPECT_EQ(rows.ended_line_columns(), c.columns) << c.what;
  }
}

TEST(RowTracker, KeepsTheLastWidthWhenNoneIsKnown) {
  RowTracker rows;
  rows.set_width(100);
  rows.set_width(0);
  rows.feed(std::string(99, 'x') + "\n");
  EXPECT_EQ(rows.ended_line_rows(), 0);
  rows.feed(std::string(101, 'x') + "\n");
  EXPECT_EQ(rows.ended_line_rows(), 1);
}

}  // namespace
}  // namespace veldor
