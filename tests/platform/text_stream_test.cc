#include "platform/text_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sjis_bytes.h"
#include "support/temp_dir.h"

namespace veldor {
namespace {

using testing::TempDir;

// Reads the whole stream with lines of at most n bytes (read_piece: ending on character
// boundaries).
std::vector<std::string> read_lines(const std::string& bytes, size_t n, bool pieces = false) {
  TempDir dir;
  dir.write("T.IDX", bytes);
  auto files = make_posix_files();
  Handle h = files->open_read(dir.path() + "T.IDX");
  TextStream stream;
  stream.attach(files.get(), h);
  std::vector<std::string> lines;
  std::vector<char> dest(n + 1);
  while (size_t got = pieces ? stream.read_piece(dest.data(), n) : stream.read_line(dest.data(), n)) {
    EXPECT_EQ(dest[got], '\0');
    lines.emplace_back(dest.data(), got);
    if (lines.size() > 10000) break;
  }
  EXPECT_TRUE(stream.at_end());
  files->close(h);
  return lines;
}

TEST(TextStream, LineEndsAndEndMark) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string bytes;
    size_t n;
    Lines lines;
  };
  const Case cases[] = {
      {"ab\r\ncd\r\n", 80, {"ab\n", "cd\n"}},
      {"ab\rcd\n", 80, {"ab\rcd\n"}},               // a lone CR stays
      {"ab\r", 80, {"ab\r"}},                       // also at the end of the file
      {"ab\r\r\n", 80, {"ab\r\n"}},
      {"ab\ncd", 80, {"ab\n", "cd"}},               // last line without an end
      {"ab\r\ncd\x1A" "ef\r\n", 80, {"ab\n", "cd"}},  // 0x1A ends the file
      {"\x1A" "ab", 80, {}},
      {"abcdefg\r\nh\n", 3, {"abc", "def", "g\n", "h\n"}},  // long lines come in pieces
      {"ab\r\n", 2, {"ab", "\n"}},                  // the LF counts as one byte
      {"", 80, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_lines(c.bytes, c.n), c.lines) << c.bytes;
}

TEST(TextStream, CrLfAcrossBufferLoads) {
  // The 4096-byte buffer ends between CR and LF, and again between a CR and a plain byte.
  std::string first(4095, 'x');
  std::string second(4095, 'y');
  std::string bytes = first + "\r\n" + second + "\r" + "z\n";
  std::vector<std::string> lines = read_lines(bytes, 10000);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], first + "\n");
  EXPECT_EQ(lines[1], second + "\rz\n");
}

TEST(TextStream, SeekRereadsAndClearsEnd) {
  TempDir dir;
  std::string tail(5000, 'q');
  dir.write("T.IDX", "one\r\ntwo\r\n" + tail + "\r\nlast\x1A" "junk");
  auto files = make_posix_files();
  Handle h = files->open_read(dir.path() + "T.IDX");
  TextStream stream;
  EXPECT_FALSE(stream.attached());
  stream.attach(files.get(), h);
  EXPECT_TRUE(stream.attached());
  char line[8];

  struct Step {
    off_t seek;  // -2: no seek
    bool seek_ok;
    const char* want;
  };
  const off_t last = 10 + 5000 + 2;
  const Step steps[] = {
      {-2, true, "one\n"},  {5, true, "two\n"},   {-2, true, "qqqqqqq"},
      {last, true, "last"}, {-2, true, ""},       {1, true, "ne\n"},  // back into the buffer
      {last + 2, true, "st"}, {-1, false, ""},    {0, true, "one\n"},
      {last + 4, true, ""},   // at the end mark
  };
  for (const Step& st : steps) {
    if (st.seek != -2) {
      EXPECT_EQ(stream.seek(st.seek), st.seek_ok) << st.seek;
    }
    size_t got = stream.read_line(line, 7);
    EXPECT_EQ(std::string(line, got), st.want) << st.seek;
    EXPECT_EQ(stream.at_end(), got == 0) << st.seek;
  }
  stream.clear_end();
  EXPECT_FALSE(stream.at_end());
  stream.detach();
  EXPECT_FALSE(stream.attached());
  files->close(h);
}


// The stream's rule byte by byte: an end-of-file mark ends it, CR LF reads as LF, and a
// line ends after its LF or at n bytes.
std::vector<std::string> lines_literally(const std::string& bytes, size_t n) {
  std::string text;
  for (size_t i = 0; i < bytes.size() && bytes[i] != '\x1A'; ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    line += c;
    if (c == '\n' || line.size() == n) {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Pieces by the literal rule: lines as above, but a full piece whose last byte begins a
// double-byte character (walking the piece from its first byte) gives that byte to the next.
std::vector<std::string> pieces_literally(const std::string& bytes, size_t n) {
  std::vector<std::string> pieces;
  std::string piece;
  for (const std::string& line : lines_literally(bytes, std::string::npos)) {
    for (char c : line) {
      piece += c;
      if (c == '\n') {
        pieces.push_back(piece);
        piece.clear();
      } else if (piece.size() == n) {
        size_t at = 0;
        bool split = false;
        while (at < piece.size()) {
          const bool lead = is_sjis_lead(static_cast<unsigned char>(piece[at]));
          split = lead && at + 1 == piece.size();
          at += lead ? 2 : 1;
        }
        std::string rest;
        if (split && n >= 2) {
          rest = piece.substr(n - 1);
          piece.pop_back();
        }
        pieces.push_back(piece);
        piece = rest;
      }
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

TEST(TextStream, PiecesEndOnCharacterBoundaries) {
  using Lines = std::vector<std::string>;
  const std::string a = "\x83\x41";      // ア
  const std::string eq = "\x81\x81";     // ＝, whose second byte is also a first-byte value
  auto times = [](const std::string& text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
  };
  struct Case {
    const char* name;
    std::string bytes;
    size_t n;
    Lines pieces;
  };
  const Case cases[] = {
      {"79th byte a first byte", times(a, 40) + "\r\n", 79, {times(a, 39), a + "\n"}},
      {"79th byte a second byte", "x" + times(a, 39) + "yz\r\n", 79,
       {"x" + times(a, 39), "yz\n"}},
      {"79th byte ASCII", std::string(80, 'x') + "\r\n", 79, {std::string(79, 'x'), "x\n"}},
      {"79th byte a second byte in first-byte range", "x" + times(a, 38) + eq + "y\r\n", 79,
       {"x" + times(a, 38) + eq, "y\n"}},
      {"79th byte half-width katakana", std::string(78, 'x') + "\xb1\xb2\r\n", 79,
       {std::string(78, 'x') + "\xb1", "\xb2\n"}},
      {"line end as the 79th byte", times(a, 39) + "\r\n", 79, {times(a, 39) + "\n"}},
      {"lone first byte before the line end", std::string(78, 'x') + "\x83\r\n", 79,
       {std::string(78, 'x'), "\x83\n"}},
      {"every piece of a long line", times(a, 80), 79, {times(a, 39), times(a, 39), times(a, 2)}},
      {"field pieces", "x" + times(a, 500), 999, {"x" + times(a, 499), a}},
      {"the last piece at the end of the file", std::string(78, 'x') + "\x83", 79,
       {std::string(78, 'x'), "\x83"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_lines(c.bytes, c.n, true), c.pieces);
    EXPECT_EQ(pieces_literally(c.bytes, c.n), c.pieces);
  }
}

TEST(TextStream, EqualsTheByteRuleOnRandomFiles) {
  // Files of up to three buffer loads with few kinds of bytes, so that CR, LF and the
  // end mark fall on every position, at buffer boundaries and at line limits.
  const char special[] = {'\r', '\n', '\x1A', '\0', '\x81'};
  uint32_t state = 9;
  auto next = [&state](uint32_t m) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % m;
  };
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE(trial);
    std::string bytes;
    const size_t size = next(3 * 4096 + 10);
    const uint32_t rare = trial % 2 == 0 ? 8 : 400;  // one special byte in `rare`
    for (size_t i = 0; i < size; ++i) {
      bytes += next(rare) == 0 ? special[next(trial % 3 == 0 ? 2 : 5)]
                                : static_cast<char>('a' + next(26));
    }
    for (size_t n : {size_t{2}, size_t{7}, size_t{1001}, size_t{5000}})
      ASSERT_EQ(read_lines(bytes, n), lines_literally(bytes, n)) << "n " << n;
  }
}

TEST(TextStream, PiecesEqualTheCharacterRuleOnRandomFiles) {
  // Shift-JIS text of one- and two-byte characters, stray first bytes and line ends, over
  // several buffer loads, so that pieces end on every kind of byte and at buffer edges.
  const char* const kinds[] = {"x", "\xb1", "\x83\x41", "\x81\x81", "\xe0\x9f", "\x83",
                               "\r\n", "\n", "\r"};
  uint32_t state = 5;
  auto next = [&state](uint32_t m) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % m;
  };
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    std::string bytes;
    const size_t size = next(3 * 4096 + 10);
    const uint32_t line_ends = trial % 2 == 0 ? 60 : 3000;
    while (bytes.size() < size) {
      const uint32_t pick = next(line_ends);
      bytes += pick < 3 ? kinds[6 + pick] : kinds[next(trial % 4 == 0 ? 6 : 5)];
    }
    if (trial % 5 == 0) bytes[bytes.size() / 2] = '\x1A';
    for (size_t n : {size_t{2}, size_t{7}, size_t{79}, size_t{999}, size_t{5000}})
      ASSERT_EQ(read_lines(bytes, n, true), pieces_literally(bytes, n)) << "n " << n;
  }
}

}  // namespace
}  // namespace veldor
