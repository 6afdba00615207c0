// index: builds a database's index files from the command line with the program's own
// builder, as its index menu does: under the data directory's lock, each file written
// under a temporary name and renamed into place when complete. The fields are named as
// search names its criteria; with none named, the index files present are rebuilt.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/code_lists.h"
#include "engine/index_build.h"
#include "store/catalogue.h"
#include "store/index_names.h"
#include "veldor_data/search.h"
#include "veldor_data/arguments.h"
#include "veldor_data/tool.h"
#include "veldor_data/transaction.h"

namespace veldor::data_tool {
namespace {

// The build's progress lines are dropped; the command names each file built at the end.
class QuietBuildSink final : public IndexBuildSink {
 public:
  void file_indexed(int, int) override {}
  void field_built(int) override {}
};

}  // namespace

const char kIndexUsage[] =
    "  veldor-data index --db NAME [--FIELD]... DIR\n"
    "      Builds the index files of the fields named (form line names or numbers, as\n"
    "      for search), as the program's index menu builds them; with none named,\n"
    "      rebuilds the index files present. Exit status 0 built, 1 not written, 2 an\n"
    "      error.\n";

namespace {

int error(const std::string& message) { return command_error("index", message); }

}  // namespace

int index_command(Files& files, int argc, char** argv) {
  std::string db;
  std::vector<std::string> fields;
  std::vector<std::string> positional;
  const auto takes_value = [](std::string_view name) { return name == "--db"; };
  for (const Argument& a : read_arguments(std::vector<std::string>(argv, argv + argc), takes_value)) {
    if (a.kind == Argument::Kind::kWord) {
      positional.push_back(a.text);
    } else if (a.kind == Argument::Kind::kEndOfOptions) {
      continue;
    } else if ((a.name == "-h" || a.name == "--help") && !a.inline_value) {
      std::fputs(kIndexUsage, stdout);
      return kDone;
    } else if (a.name == "--db") {
      if (a.missing_value) return error("--db needs a value");
      db = a.value;
    } else if (a.inline_value || a.name.compare(0, 2, "--") != 0) {
      return error(a.name + (a.inline_value ? " takes no value" : ": unknown option"));
    } else {
      fields.push_back(a.name.substr(2));
    }
  }
  const uint8_t id = database_by_name(db);
  if (id == kNoDatabase) return unknown_database("index", db);
  if (positional.size() != 1) return error("needs one data directory");
  std::string dir;
  if (!existing_dir(files, "index", positional[0], dir)) return kCannotRun;

  const DatabaseInfo& layout = kDatabaseTable[id];
  // The fields to build, as the index menu's marks choose them: field n is the record
  // line n - 1 that a form line searches.
  std::vector<bool> chosen(static_cast<size_t>(layout.field_count) + 1, false);
  for (const std::string& name : fields) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const int n = find_form_line(id, lower);
    int slot = 0;
    int list = 0;
    if (n == 0 || !form_line(id, n, &slot, &list)) {
      return error(std::string(layout.tool_name) + " has no field \"" + name + "\"");
    }
    if (slot + 1 >= layout.field_count || slot + 1 > kFormSlots) {
      return error("--" + name + ": the memo has no index file");
    }
    chosen[static_cast<size_t>(slot) + 1] = true;
  }

  // An unfinished repack is finished first; the build takes the lock itself.
  {
    DirectoryLock lock(files, dir);
    if (!lock.lock() || !finish_unfinished_repack(files, dir)) return kFaults;
  }
  uint16_t record_count[kDatabaseCount + 1] = {};
  scan_databases(files, dir, record_count);
  if (record_count[id] == 0) {
    std::fprintf(stderr, "veldor-data index: %s holds no data files of %s\n", dir.c_str(),
                 layout.tool_name);
    return kFaults;
  }
  std::vector<int> numbers;
  std::vector<std::string> built;
  for (int field = 1; field < layout.field_count && field <= kFormSlots; ++field) {
    const std::string name = index_file_name(layout.prefix, field);
    if (fields.empty() && files.regular_exists(dir, name)) chosen[static_cast<size_t>(field)] = true;
    if (!chosen[static_cast<size_t>(field)]) continue;
    numbers.push_back(field);
    built.push_back(name);
  }
  if (built.empty()) {
    std::fprintf(stderr, "veldor-data index: %s holds no index files of %s to rebuild; name "
                         "the fields to build (veldor-data index --help)\n",
                 dir.c_str(), layout.tool_name);
    return kFaults;
  }
  DataFileState data;
  MemoState memo;
  const SearchScope scope{files, dir, id, record_count[id], data, memo};
  QuietBuildSink sink;
  const IndexBuildResult result = build_index_files(scope, numbers, sink);
  close_data_file(data, files);
  switch (result) {
    case IndexBuildResult::kBuilt:
      for (const std::string& name : built) {
        std::fprintf(stderr, "%s: built, %u records\n", name.c_str(), record_count[id]);
      }
      return kDone;
    case IndexBuildResult::kWriteFailed:
      std::fprintf(stderr, "veldor-data index: %s: an index file could not be written (a full "
                           "disk, no permission); none of that field is left\n", dir.c_str());
      return kFaults;
    case IndexBuildResult::kOutOfDataFiles:
      std::fprintf(stderr, "veldor-data index: %s: data files vanished during the build\n",
                   dir.c_str());
      return kFaults;
  }
  return kFaults;
}


}  // namespace veldor::data_tool
