// Index files as the data tool sees them: the lines an index file must hold for the data
// files beside it, and the form of an index file (a record count, then one CR LF line of
// at most 1000 bytes per record).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"
#include "store/data_file.h"
#include "veldor_data/tool.h"

namespace veldor::data_tool {
namespace {

constexpr size_t kLineSize = 1001;  // one extracted or folded line and its NUL

// Highest slot from `first` on whose record starts inside the window; one less when the
// window does not reach the end of the file, since that record may be cut off there.
int window_last(const int32_t* offsets, int first, int32_t base, size_t held, bool at_end) {
  int last = first - 1;
  for (int k = first; k < static_cast<int>(kRecordsPerFile); ++k) {
    if (static_cast<uint32_t>(offsets[k]) - static_cast<uint32_t>(base) < held) last = k;
  }
  return at_end ? last : last - 1;
}

}  // namespace

// The builder reads a data file in windows of the record buffer's size: the first from
// the file's start, each further one from the first record that did not fit. A field is
// cut out of the bytes its window holds; the same windows give the same lines here.
std::vector<std::string> index_lines_of_data_file(std::string_view bytes, uint16_t line) {
  std::vector<std::string> lines;
  const size_t size = bytes.size();
  auto window_at = [&](int32_t base, size_t* held, bool* at_end) {
    const size_t from = static_cast<size_t>(base);
    *held = from < size ? std::min(kRecordBufferSize, size - from) : 0;
    *at_end = *held < kRecordBufferSize || from + *held >= size;
  };
  int32_t offsets[kRecordsPerFile];
  int32_t base = 0;
  size_t held = 0;
  bool at_end = true;
  window_at(0, &held, &at_end);
  parse_header(bytes.data(), held, offsets);
  int last = window_last(offsets, 0, base, held, at_end);

  char extracted[kLineSize];
  char folded[kLineSize];
  for (int r = 0; r < static_cast<int>(kRecordsPerFile); ++r) {
    const int32_t offset = offsets[r];
    std::string folded_line;
    if (offset >= 0 && static_cast<size_t>(offset) < size) {
      const bool in_window =
          r <= last && offset >= base && static_cast<uint32_t>(offset - base) < held;
      if (!in_window) {
        base = offset;
        window_at(base, &held, &at_end);
        last = window_last(offsets, r, base, held, at_end);
        if (last < r) last = r;
      }
      if (offset >= base && static_cast<uint32_t>(offset - base) < held) {
        copy_record_line(extracted, bytes.data() + offset, bytes.data() + base + held, line);
        fold_for_match(folded, extracted);
        folded_line = folded;
      }
    }
    lines.push_back(std::move(folded_line));
  }
  return lines;
}

std::vector<std::string_view> index_file_lines(std::string_view bytes, long records,
                                               std::vector<std::string>* faults) {
  char text[160];
  std::vector<std::string_view> lines;
  size_t at = 0;
  bool bare = false;
  bool long_line = false;
  while (at < bytes.size()) {
    const size_t lf = bytes.find('\n', at);
    if (lf == std::string_view::npos) {
      faults->push_back("index file ends inside a line");
      break;
    }
    if (lf == at || bytes[lf - 1] != '\r') bare = true;
    const std::string_view line = bytes.substr(at, lf > at ? lf - at - 1 : 0);
    if (line.find('\r') != std::string_view::npos) bare = true;
    if (line.size() > 1000) long_line = true;
    lines.push_back(line);
    at = lf + 1;
  }
  if (bare) faults->push_back("bare CR or LF");
  if (long_line) faults->push_back("line longer than 1000 bytes");
  if (bytes.find('\x1A') != std::string_view::npos) faults->push_back("end-of-file mark 0x1A");
  if (lines.empty() || lines[0].empty() ||
      lines[0].find_first_not_of("0123456789") != std::string_view::npos) {
    faults->push_back("first line is not a record count");
    return lines;
  }
  const long count = std::strtol(std::string(lines[0]).c_str(), nullptr, 10);
  if (count != records) {
    std::snprintf(text, sizeof text, "stale: made for %ld records, the database holds %ld", count,
                  records);
    faults->push_back(text);
  }
  if (static_cast<long>(lines.size()) - 1 != count) {
    std::snprintf(text, sizeof text, "%zu lines for %ld records", lines.size() - 1, count);
    faults->push_back(text);
  }
  return lines;
}

}  // namespace veldor::data_tool
