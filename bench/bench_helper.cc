// Small answers the benchmark needs from the program's own code:
//   bench-helper loops
//       the loop set the program chooses here (VELDOR_LOOPS applies)
//   bench-helper literal-count KEYWORD-FILE DATA-FILE...
//       how many records of the data files the loose keyword search must find, by the
//       literal algorithm: every record folded by the literal scan of the stored rows
//       (fold_reference), then matched by the literal walk of its characters
//       (match_reference); the keyword file holds its Shift-JIS bytes
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "text/fold_tables.h"
#include "text/loops.h"
#include "text/match_reference.h"
#include "store/data_file.h"

namespace {

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string fold_literally(const std::string& text) {
  std::vector<char> out(text.size() + 1);
  veldor::fold_reference(veldor::kMatchFoldTable, out.data(), text.c_str());
  return out.data();
}

// A record ends at the nearest record start behind it, or at the end of the file; its
// last byte (the LF of its last line end) is not part of its text.
long literal_count(const std::string& keyword, const char* path) {
  const std::string file = read_file(path);
  int32_t offsets[veldor::kRecordsPerFile];
  veldor::parse_header(file.data(), file.size(), offsets);
  long hits = 0;
  for (const int32_t start : offsets) {
    if (start < 0 || static_cast<std::size_t>(start) >= file.size()) continue;
    std::size_t end = file.size();
    for (const int32_t other : offsets)
      if (other > start && static_cast<std::size_t>(other) < end) end = static_cast<std::size_t>(other);
    std::string text = file.substr(static_cast<std::size_t>(start), end - static_cast<std::size_t>(start));
    if (end < file.size()) text.pop_back();
    if (veldor::match_reference(fold_literally(text).c_str(), keyword.c_str()) != 0) ++hits;
  }
  return hits;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "loops") == 0) {
    std::puts(veldor::loop_set_name(veldor::chosen_loop_set()));
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "literal-count") == 0) {
    const std::string keyword = fold_literally(read_file(argv[2]));
    long hits = 0;
    for (int i = 3; i < argc; ++i) hits += literal_count(keyword, argv[i]);
    std::printf("%ld\n", hits);
    return 0;
  }
  std::fprintf(stderr, "usage: bench-helper loops | literal-count KEYWORD-FILE DATA-FILE...\n");
  return 2;
}
