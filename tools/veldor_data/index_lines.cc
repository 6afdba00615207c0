// Index files as the data tool sees them: the lines an index file must hold for the data
// files beside it, and the form of an index file (a record count, then one CR LF line of
// at most 1000 bytes per record).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"
#include "store/data_file.h"
#include "store/record_walker.h"
#include "veldor_data/tool.h"

namespace veldor::data_tool {
namespace {

constexpr size_t kLineSize = 1001;  // one extracted or folded line and its NUL

}  // namespace

// The lines the index builder writes for this file: each record's line cut out of what
// its window holds, walked as the builder walks the file.
std::vector<std::string> index_lines_of_data_file(std::string_view bytes, uint16_t line) {
  std::vector<std::string> lines;
  DataFileState data;
  int32_t offsets[kRecordsPerFile];
  RecordWalker walker(data, offsets);
  walker.start(bytes);
  char extracted[kLineSize];
  char folded[kLineSize];
  for (int r = 0; r < static_cast<int>(kRecordsPerFile); ++r) {
    const RecordSpan record = walker.record(r);
    copy_record_line(extracted, record.text, record.end, line);
    fold_for_match(folded, extracted);
    lines.emplace_back(folded);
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
