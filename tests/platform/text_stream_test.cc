#include "platform/text_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace veldor {
namespace {

using testing::TempDir;

// Reads the whole stream with lines of at most n bytes.
std::vector<std::string> read_lines(const std::string& bytes, size_t n) {
  TempDir dir;
  dir.write("T.IDX", bytes);
  auto files = make_posix_files();
  Handle h = files->open_read(dir.path() + "T.IDX");
  TextStream stream;
  stream.attach(files.get(), h);
  std::vector<std::string> lines;
  std::vector<char> dest(n + 1);
  while (size_t got = stream.read_line(dest.data(), n)) {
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

}  // namespace
}  // namespace veldor
