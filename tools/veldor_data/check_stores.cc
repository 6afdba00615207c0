// check, continued: the memo and index files beside the data files. A memo file must be
// a whole directory followed by whole blocks, each named by exactly one data file; an
// index file must hold its record count and then exactly one line per record.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "index/index_file.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/memo.h"
#include "veldor_data/tool.h"

namespace veldor::data_tool {
namespace {

std::string upper(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// Faults of a memo file, as texts.
std::vector<std::string> memo_faults(const std::string& bytes) {
  std::vector<std::string> faults;
  char text[160];
  if (bytes.size() < kMemoDirectorySize) {
    faults.push_back("memo directory cut short");
    return faults;
  }
  const size_t blocks = (bytes.size() - kMemoDirectorySize) / kMemoBlockSize;
  if ((bytes.size() - kMemoDirectorySize) % kMemoBlockSize != 0) {
    faults.push_back("memo file ends inside a block");
  }
  int16_t directory[kMemoDirectoryEntries];
  decode_memo_directory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                        directory);
  std::vector<int> owner(blocks, -1);
  for (int f = 0; f < kMemoDirectoryEntries; ++f) {
    const int b = directory[f];
    if (b == -1) continue;
    if (f >= static_cast<int>(kRecordsPerFile) || b < -1) {
      std::snprintf(text, sizeof text, "directory entry %d holds %d", f, b);
      faults.push_back(text);
      continue;
    }
    if (static_cast<size_t>(b) >= blocks) {
      std::snprintf(text, sizeof text, "data file %d names block %d, beyond the file", f, b);
      faults.push_back(text);
      continue;
    }
    if (owner[b] >= 0) {
      std::snprintf(text, sizeof text, "data files %d and %d name block %d", owner[b], f, b);
      faults.push_back(text);
      continue;
    }
    owner[b] = f;
    const char* block = bytes.data() + kMemoDirectorySize + kMemoBlockSize * b;
    for (size_t r = 0; r < kRecordsPerFile; ++r) {
      if (std::memchr(block + r * kMemoEntrySize, 0, kMemoMaxText + 1) == nullptr) {
        std::snprintf(text, sizeof text, "data file %d slot %zu: memo longer than %zu bytes", f,
                      r, kMemoMaxText);
        faults.push_back(text);
      }
    }
  }
  return faults;
}

// Faults of the index file of a database that holds `records` records.
std::vector<std::string> index_faults(const std::string& bytes, long records) {
  std::vector<std::string> faults;
  char text[160];
  std::vector<std::string> lines;
  size_t at = 0;
  bool bare = false;
  bool long_line = false;
  while (at < bytes.size()) {
    const size_t lf = bytes.find('\n', at);
    if (lf == std::string::npos) {
      faults.push_back("index file ends inside a line");
      break;
    }
    if (lf == at || bytes[lf - 1] != '\r') bare = true;
    std::string line = bytes.substr(at, lf > at ? lf - at - 1 : 0);
    if (line.find('\r') != std::string::npos) bare = true;
    if (line.size() > 1000) long_line = true;
    lines.push_back(std::move(line));
    at = lf + 1;
  }
  if (bare) faults.push_back("bare CR or LF");
  if (long_line) faults.push_back("line longer than 1000 bytes");
  if (bytes.find('\x1A') != std::string::npos) faults.push_back("end-of-file mark 0x1A");
  if (lines.empty() || lines[0].empty() ||
      lines[0].find_first_not_of("0123456789") != std::string::npos) {
    faults.push_back("first line is not a record count");
    return faults;
  }
  const long count = std::strtol(lines[0].c_str(), nullptr, 10);
  if (count != records) {
    std::snprintf(text, sizeof text, "stale: made for %ld records, the database holds %ld", count,
                  records);
    faults.push_back(text);
  }
  if (static_cast<long>(lines.size()) - 1 != count) {
    std::snprintf(text, sizeof text, "%zu lines for %ld records", lines.size() - 1, count);
    faults.push_back(text);
  }
  return faults;
}

}  // namespace

long check_memo_and_index_files(Files& files, const std::string& dir,
                                const std::vector<std::string>& names, int* checked) {
  long fault_count = 0;
  for (uint8_t d = 1; d <= kDatabaseCount; ++d) {
    const std::string prefix = kDatabaseTable[d].prefix;
    long records = 0;
    for (int n = 0; n <= kLastFileNumber; ++n) {
      if (files.regular_exists(dir, data_file_name(prefix.c_str(), n))) records += 100;
    }
    for (const std::string& name : names) {
      const std::string up = upper(name);
      std::vector<std::string> faults;
      bool ours = false;
      std::string bytes;
      if (up == prefix + "MEMO.VLD") {
        ours = true;
        if (!read_whole_file(files, dir + name, bytes)) {
          faults.push_back("cannot be read");
        } else {
          faults = memo_faults(bytes);
        }
      } else {
        for (int field = 1; field <= kDatabaseTable[d].field_count && field < 16; ++field) {
          if (up != index_file_name(prefix.c_str(), field)) continue;
          ours = true;
          if (!read_whole_file(files, dir + name, bytes)) {
            faults.push_back("cannot be read");
          } else {
            faults = index_faults(bytes, records);
          }
        }
      }
      if (!ours) continue;
      ++*checked;
      for (const std::string& fault : faults) std::printf("%s: %s\n", name.c_str(), fault.c_str());
      fault_count += static_cast<long>(faults.size());
    }
  }
  return fault_count;
}

}  // namespace veldor::data_tool
