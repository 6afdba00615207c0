// Database catalogue: the record count scan.
#include "store/catalogue.h"

#include <string_view>

#include "store/data_file.h"

namespace veldor {

namespace {

std::string upper_case(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool has_data_extension(const std::string& upper_name) {
  constexpr std::string_view kExtension = ".VLD";
  return upper_name.size() > kExtension.size() &&
         std::string_view(upper_name).substr(upper_name.size() - kExtension.size()) == kExtension;
}

}  // namespace

void count_data_file(const std::string& name, uint16_t counts[kDatabaseCount + 1]) {
  const std::string upper = upper_case(name);
  if (upper.size() < 5 || upper[4] < '0' || upper[4] > '9') return;
  for (int id = 1; id <= kDatabaseCount; ++id) {
    if (upper.find(kDatabaseTable[id].prefix) != std::string::npos) {
      counts[id] = static_cast<uint16_t>(counts[id] + kRecordsPerFile);
    }
  }
}

void scan_databases(Files& files, const std::string& data_dir,
                    uint16_t counts[kDatabaseCount + 1]) {
  for (int id = 0; id <= kDatabaseCount; ++id) counts[id] = 0;
  for (const std::string& name : files.list_dir(data_dir)) {
    if (has_data_extension(upper_case(name))) count_data_file(name, counts);
  }
}

}  // namespace veldor
