// LineReader against TextStream, which defines the line rules: the same lines for every
// file, whatever the piece size and wherever the pieces split a line or its CR LF.
#include "platform/line_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/text_stream.h"
#include "support/temp_dir.h"

namespace veldor {
namespace {

using testing::TempDir;

// Each line as TextStream gives it: read_line(dest, keep), its LF taken off, and
// read_line called on to the line's end; then `extra` empty lines after the end.
std::vector<std::string> stream_lines(Files& files, Handle h, size_t keep, size_t extra) {
  TextStream stream;
  stream.attach(&files, h);
  std::vector<std::string> lines;
  std::vector<char> dest(keep + 1);
  for (;;) {
    size_t n = stream.read_line(dest.data(), keep);
    if (n == 0) break;
    std::string line(dest.data(), n);
    if (line.back() == '\n') {
      line.pop_back();
    } else {
      char rest[8];
      for (size_t m; (m = stream.read_line(rest, sizeof rest - 1)) != 0 && rest[m - 1] != '\n';) {
      }
    }
    lines.push_back(line);
  }
  lines.insert(lines.end(), extra, std::string());
  return lines;
}

std::vector<std::string> reader_lines(Files& files, Handle h, size_t keep, size_t piece,
                                      size_t count) {
  LineReader reader(piece);
  reader.attach(&files, h);
  std::vector<std::string> lines;
  for (size_t i = 0; i < count; ++i) {
    const std::string_view line = reader.next_line(keep);
    EXPECT_EQ(line.data()[line.size()], '\0');
    lines.emplace_back(line);
  }
  return lines;
}

void expect_same_lines(const std::string& bytes, size_t keep, size_t piece) {
  TempDir dir;
  dir.write("T.IDX", bytes);
  auto files = make_posix_files();
  const Handle h = files->open_read(dir.path() + "T.IDX");
  ASSERT_NE(h, kNoHandle);
  const std::vector<std::string> want = stream_lines(*files, h, keep, 3);
  EXPECT_EQ(reader_lines(*files, h, keep, piece, want.size()), want)
      << "keep " << keep << ", piece " << piece;
  files->close(h);
}

TEST(LineReader, Examples) {
  const std::string cases[] = {
      "",
      "a\r\nbc\r\n",
      "a\nb\r\rc\r\n\r\n\n",  // LF alone, a lone CR, empty lines
      "last line without an end",
      "ends in a CR\r",
      "before\r\x1A" "after\r\nmore\r\n",  // 0x1A ends the file, the CR before it is kept
      std::string("zero\0byte\r\n", 11),
      "exactly5\r\nsix666\r\n12345\r\n1234\r\n",  // around the kept length
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    for (size_t piece : {6, 7, 8, 11, 64}) expect_same_lines(bytes, 5, piece);
    expect_same_lines(bytes, 1001, LineReader::kPiece);
  }
}

TEST(LineReader, RandomFilesAndPieces) {
  std::mt19937 random(99);
  const char alphabet[] = "ab\r\n\r\n\x1A\0\xFF";
  for (int round = 0; round < 600; ++round) {
    std::string bytes;
    const size_t size = random() % 300;
    for (size_t i = 0; i < size; ++i) {
      // 0x1A seldom, as it ends the file: most files hold several lines before it
      char c = alphabet[random() % (sizeof alphabet - 1)];
      if (c == '\x1A' && random() % 8 != 0) c = 'z';
      bytes += c;
    }
    const size_t keep = 1 + random() % 12;
    const size_t piece = keep + 1 + random() % 20;
    SCOPED_TRACE(round);
    expect_same_lines(bytes, keep, piece);
  }
}

// Lines of index-file lengths, some longer than kept and than a piece.
TEST(LineReader, LongLinesAtFullSize) {
  std::string bytes;
  for (size_t length : {0, 1000, 1001, 1002, 5000, 70000, 3, 65535, 65536, 200000, 7}) {
    bytes += std::string(length, 'x') + "\r\n";
  }
  expect_same_lines(bytes, 1001, LineReader::kPiece);
  expect_same_lines(bytes, 1001, 1002);
}

}  // namespace
}  // namespace veldor
