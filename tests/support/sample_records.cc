/*
 * Reads the sample text files line by line, converts each line to Shift-JIS and closes a record at
 * each "--" line.
 */
#include "support/sample_records.h"

#include <cstdlib>
#include <fstream>

#include "platform/encoding.h"

namespace veldor::testing {

std::vector<std::string> sample_records() {
  std::vector<std::string> records;
  const char* source_dir = std::getenv("VELDOR_SOURCE_DIR");
  if (source_dir == nullptr) return records;
  for (const char* name : {"movies-0", "movies-3", "music-0", "books-0", "places-0", "cooking-0",
                           "trivia-0"}) {
    // A file that cannot be opened yields no lines and so adds no records, without an error.
    std::ifstream in(std::string(source_dir) + "/data/" + name + ".txt");
    std::string line, record;
    while (std::getline(in, line)) {
      std::string bytes;
      if (!utf8_to_sjis(line, bytes)) bytes = line;
      record += bytes + "\r\n";
      // Lines after a file's last "--" are dropped, because record starts empty for each file.
      if (line == "--") {
        record.pop_back();
        records.push_back(record);
        record.clear();
      }
    }
  }
  return records;
}

}  // namespace veldor::testing
