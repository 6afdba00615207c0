// check: every fault of every data file of a directory.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/record_format.h"
#include "store/repack_record.h"
#include "veldor_data/code_warnings.h"
#include "veldor_data/tool.h"
#include "veldor_data/transaction.h"

namespace veldor::data_tool {
namespace {

// File number of a data file name (prefix, four digits, ".VLD", any case), or -1.
int data_file_number(const std::string& name, uint8_t* id) {
  // The fixed length is tested first because the positions used below (prefix 0-3, digits 4-7,
  // extension 8-11) rely on it.
  if (name.size() != 12) return -1;
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper.compare(8, 4, ".VLD") != 0) return -1;
  for (int i = 4; i < 8; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(upper[i]))) return -1;
  }
  // Database ids start at 1. The id is written only on a match, so a caller must not use it after
  // -1.
  for (uint8_t d = 1; d <= kDatabaseCount; ++d) {
    if (upper.compare(0, 4, kDatabaseTable[d].prefix) == 0) {
      *id = d;
      // The four characters are known to be digits, so stoi cannot fail: "0012" gives 12. The
      // result can be as high as 9999, so the caller has to test the upper bound itself.
      return std::stoi(upper.substr(4, 4));
    }
  }
  return -1;
}

// Short records and names outside a code list are warnings: the program reads the
// missing lines as empty ones, and such a name is kept (but no code search finds it).
bool is_warning(FormatFault fault) { return fault == FormatFault::kShortRecord; }

}  // namespace

// Prints faults as it finds them and goes on to the next file, so one bad file does not hide the
// others. Only a wrong argument count, a directory that is not accepted or a failed listing ends
// the run early with kCannotRun. Warnings are counted and printed but do not change the result.
int check(Files& files, const Options& o) {
  if (o.inputs.size() != 1) {
    std::fprintf(stderr, "veldor-data check: needs one directory\n");
    return kCannotRun;
  }
  std::string dir;
  if (!existing_dir(files, "check", o.inputs[0], dir)) return kCannotRun;
  int checked = 0;
  int faulty = 0;
  long fault_count = 0;
  long warning_count = 0;
  std::vector<std::string> names;
  if (const int error = files.list_all(dir, names)) {
    std::fprintf(stderr, "veldor-data check: %s: cannot be listed: %s\n", o.inputs[0].c_str(),
                 std::strerror(error));
    return kCannotRun;
  }
  std::erase_if(names, [](const std::string& name) { return name[0] == '.'; });
  // Sorting makes the report's order independent of the listing's; the memo and index check below
  // walks the same sorted names.
  std::sort(names.begin(), names.end());
  std::map<uint8_t, CodeNameWarnings> code_warnings;
  // These faults are kept out of fault_count, which the summary line gives for data files alone;
  // they join the result through other_faults.
  const std::vector<std::string> repack_faults = repack_record_faults(files, dir);
  for (const std::string& fault : repack_faults) {
    std::printf("%s: %s\n", kRepackRecordName, fault.c_str());
  }
  for (const std::string& name : names) {
    uint8_t id = 0;
    const int number = data_file_number(name, &id);
    if (number < 0) continue;
    ++checked;
    // Remembers the count so that a file is added to faulty once, however many faults it has:
    // three faults in one file raise fault_count by 3 and faulty by 1.
    long before = fault_count;
    // Such a file is still read and checked below, so it can add further faults.
    if (number > kLastFileNumber) {
      std::printf("%s: file number beyond 99, never read\n", name.c_str());
      ++fault_count;
    }
    std::string bytes;
    off_t size = 0;
    // The path is joined without a separator, so dir must already end with one.
    if (!read_data_file(files, dir + name, bytes, &size)) {
      // errno is looked at right after the failed read, before another call can change it.
      std::printf("%s: cannot be read%s\n", name.c_str(),
                  errno == EFBIG ? ": its records lie beyond what the program reads" : "");
      ++fault_count;
    } else if (bytes.size() < kHeaderSize) {
      // Every offset of such a file lies inside its header or beyond its end: one fault,
      // not one per slot.
      std::printf("%s: %s (%zu bytes); it holds no record\n", name.c_str(),
                  fault_text(FormatFault::kShortHeader), bytes.size());
      ++fault_count;
    } else {
      if (size > kLargestDataFile) {
        std::printf("%s: %lld bytes, more than a header and 100 records can take; the program "
                    "reads only the first %zu bytes of each record\n",
                    name.c_str(), static_cast<long long>(size), kRecordBufferSize);
        ++fault_count;
      }
      // A warning raises warning_count instead of fault_count, so a file with nothing but warnings
      // does not count as faulty.
      for (const FileFault& f : check_data_file(bytes, id)) {
        const char* warning = is_warning(f.fault) ? "warning: " : "";
        ++(is_warning(f.fault) ? warning_count : fault_count);
        // A negative slot marks a fault of the file as a whole, which has no slot to print.
        if (f.slot < 0) {
          std::printf("%s: %s\n", name.c_str(), fault_text(f.fault));
        } else if (f.fault == FormatFault::kLineTooLong || f.fault == FormatFault::kBareLineEnd ||
                   f.fault == FormatFault::kEndOfFileMark ||
                   f.fault == FormatFault::kControlByte ||
                   f.fault == FormatFault::kNoTerminator) {
          std::printf("%s: slot %d line %zu: %s\n", name.c_str(), f.slot, f.line,
                      fault_text(f.fault));
        } else {
          std::printf("%s: slot %d: %s%s\n", name.c_str(), f.slot, warning, fault_text(f.fault));
        }
      }
      // The header is complete in this branch, so std::min gives kHeaderSize here.
      int32_t offsets[kRecordsPerFile];
      parse_header(bytes.data(), std::min(bytes.size(), kHeaderSize), offsets);
      for (int slot = 0; slot < static_cast<int>(kRecordsPerFile); ++slot) {
        // The first slot seen of a database creates its collector, and later slots and files of
        // that database get the same one back. The lambda builds the place text from a line
        // number; it holds name and slot by reference, so it must not be kept beyond this call.
        code_warnings.try_emplace(id, id).first->second.add(record_text(bytes, offsets, slot), [&](size_t line) {
          return name + ": slot " + std::to_string(slot) + " line " + std::to_string(line);
        });
      }
    }
    if (fault_count > before) ++faulty;
  }
  // Names outside the code lists once each, with their counts over the whole directory.
  for (auto& [id, warnings] : code_warnings) warning_count += warnings.print(stdout, "");
  int stores = 0;
  const long store_faults = check_memo_and_index_files(files, dir, names, &stores);
  if (stores > 0) {
    std::printf("%d memo and index files checked, %ld faults\n", stores, store_faults);
  }
  // Memo, index and repack faults have been printed already; here they are summed for the return
  // value only.
  const long other_faults = store_faults + static_cast<long>(repack_faults.size());
  // Even without data files the result can be kFaults, for instance when a faulty memo file is
  // left in the directory.
  if (checked == 0) {
    std::printf("%s: no data files\n", dir.c_str());
    return other_faults > 0 ? kFaults : kDone;
  }
  std::printf("%d data files checked, %d with faults, %ld faults", checked, faulty, fault_count);
  if (warning_count > 0) std::printf(", %ld warnings", warning_count);
  std::printf("\n");
  return fault_count + other_faults > 0 ? kFaults : kDone;
}

}  // namespace veldor::data_tool
