// check, continued: the memo and index files beside the data files. A memo file must be
// a whole directory followed by whole blocks, each named by exactly one data file; an
// index file must hold its record count and then one line per record, each line the
// folded field of its record in the data files as they are now.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "store/index_names.h"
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

// Faults of a memo file of `size` bytes open as h, as texts. Only its directory and the
// blocks it names are read, so a file of any size is checked quickly.
std::vector<std::string> memo_faults(Files& files, Handle h, off_t size) {
  std::vector<std::string> faults;
  char text[160];
  if (size == 0) return faults;  // left so by a save that failed: it holds no memo
  if (size < static_cast<off_t>(kMemoDirectorySize)) {
    faults.push_back("memo directory cut short");
    return faults;
  }
  const off_t behind = size - static_cast<off_t>(kMemoDirectorySize);
  const off_t blocks = behind / static_cast<off_t>(kMemoBlockSize);
  if (behind % static_cast<off_t>(kMemoBlockSize) != 0) {
    faults.push_back("memo file ends inside a block");
  }
  if (size > memo_block_offset(INT16_MAX + 1)) {
    std::snprintf(text, sizeof text,
                  "%lld bytes: no block number reaches the bytes behind block %d",
                  static_cast<long long>(size), INT16_MAX);
    faults.push_back(text);
  }
  unsigned char bytes[kMemoDirectorySize];
  if (files.read_at(h, bytes, sizeof bytes, 0).bytes != static_cast<ssize_t>(sizeof bytes)) {
    faults.push_back("cannot be read");
    return faults;
  }
  int16_t directory[kMemoDirectoryEntries];
  decode_memo_directory(bytes, sizeof bytes, directory);
  std::map<int, int> owner;  // block number -> the data file naming it
  char block[kMemoBlockSize];
  for (int f = 0; f < kMemoDirectoryEntries; ++f) {
    const int b = directory[f];
    if (b == -1) continue;
    if (f >= static_cast<int>(kRecordsPerFile) || b < -1) {
      std::snprintf(text, sizeof text, "directory entry %d holds %d", f, b);
      faults.push_back(text);
      continue;
    }
    if (b >= blocks) {
      std::snprintf(text, sizeof text, "data file %d names block %d, beyond the file", f, b);
      faults.push_back(text);
      continue;
    }
    if (!owner.emplace(b, f).second) {
      std::snprintf(text, sizeof text, "data files %d and %d name block %d", owner[b], f, b);
      faults.push_back(text);
      continue;
    }
    if (files.read_at(h, block, sizeof block, memo_block_offset(b)).bytes !=
        static_cast<ssize_t>(sizeof block)) {
      faults.push_back("cannot be read");
      return faults;
    }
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

// An index file whose form is sound, waiting for its lines to be compared with the
// data files: how many differ, and the first (1-based line of the file, record) that does.
struct IndexComparison {
  size_t report;  // its entry in the report
  int field;
  std::vector<std::string> lines;  // without their CR LF
  long differing = 0;
  size_t first_line = 0;
  int first_file = 0;
  int first_slot = 0;
};

// One pass over the data files `numbers` (in ascending order, as index lines follow them)
// for all the index files of a database; a data file that cannot be read leaves them
// uncompared. Adds the faults to their report entries.
void compare_index_lines(Files& files, const std::string& dir, const char* prefix,
                         const std::vector<int>& numbers, std::vector<IndexComparison>& indexes,
                         std::vector<std::vector<std::string>>& report) {
  for (size_t j = 0; j < numbers.size(); ++j) {
    std::string bytes;
    const std::string name = data_file_name(prefix, numbers[j]);
    if (!read_data_file(files, files.resolve(dir, name), bytes)) {
      for (const IndexComparison& index : indexes) {
        report[index.report].push_back("not compared: " + name + " cannot be read");
      }
      return;
    }
    for (IndexComparison& index : indexes) {
      const std::vector<std::string> want =
          index_lines_of_data_file(bytes, static_cast<uint16_t>(index.field - 1));
      for (size_t r = 0; r < want.size(); ++r) {
        const size_t at = 1 + j * kRecordsPerFile + r;
        if (index.lines[at] == want[r]) continue;
        if (index.differing++ == 0) {
          index.first_line = at + 1;
          index.first_file = numbers[j];
          index.first_slot = static_cast<int>(r);
        }
      }
    }
  }
  for (const IndexComparison& index : indexes) {
    if (index.differing == 0) continue;
    char text[200];
    std::snprintf(text, sizeof text,
                  "%ld lines differ from field line %d of their records (the first: line %zu, "
                  "for [%02d%02d]); stale: delete it and build it again",
                  index.differing, index.field, index.first_line, index.first_file,
                  index.first_slot);
    report[index.report].push_back(text);
  }
}

}  // namespace

long check_memo_and_index_files(Files& files, const std::string& dir,
                                const std::vector<std::string>& names, int* checked) {
  long fault_count = 0;
  for (uint8_t d = 1; d <= kDatabaseCount; ++d) {
    const std::string prefix = kDatabaseTable[d].prefix;
    std::vector<int> numbers;  // the data files, in the order the index lines follow them
    for (int n = 0; n <= kLastFileNumber; ++n) {
      if (files.regular_exists(dir, data_file_name(prefix.c_str(), n))) numbers.push_back(n);
    }
    const long records = static_cast<long>(numbers.size() * kRecordsPerFile);
    std::vector<std::string> reported;               // file names, in listing order
    std::vector<std::vector<std::string>> report;    // their faults
    std::vector<IndexComparison> indexes;
    for (const std::string& name : names) {
      const std::string up = upper(name);
      std::vector<std::string> faults;
      bool ours = false;
      std::string bytes;
      if (up == prefix + "MEMO.VLD") {
        ours = true;
        const Handle h = files.open_read(dir + name);
        if (h == kNoHandle) {
          faults.push_back("cannot be read");
        } else {
          faults = memo_faults(files, h, files.size(h));
          files.close(h);
        }
      } else {
        for (int field = 1; field <= kDatabaseTable[d].field_count && field < 16; ++field) {
          if (up != index_file_name(prefix.c_str(), field)) continue;
          ours = true;
          if (!read_whole_file(files, dir + name, bytes, longest_index_file(records))) {
            faults.push_back(errno == EFBIG ? "longer than its count line and a line per record "
                                              "can be"
                                            : "cannot be read");
            continue;
          }
          const std::vector<std::string_view> lines = index_file_lines(bytes, records, &faults);
          if (faults.empty()) {
            indexes.push_back({report.size(), field, {lines.begin(), lines.end()}});
          }
        }
      }
      if (!ours) continue;
      ++*checked;
      reported.push_back(name);
      report.push_back(std::move(faults));
    }
    if (!indexes.empty()) compare_index_lines(files, dir, prefix.c_str(), numbers, indexes, report);
    for (size_t i = 0; i < reported.size(); ++i) {
      for (const std::string& fault : report[i]) {
        std::printf("%s: %s\n", reported[i].c_str(), fault.c_str());
      }
      fault_count += static_cast<long>(report[i].size());
    }
  }
  return fault_count;
}

}  // namespace veldor::data_tool
