// Small answers the benchmark needs from the program's own code:
//   bench-helper loops
//       the loop set the program chooses here (VELDOR_LOOPS applies)
//   bench-helper fold WORDS-FILE
//       each line of WORDS-FILE (Shift-JIS) folded by the literal scan of the stored fold
//       rows, printed in hex, one line each (an empty line for a word that folds to nothing)
//   bench-helper literal-counts WORDS-FILE DATA-FILE...
//       for each line of WORDS-FILE (a loose keyword, a tab, an exact keyword, Shift-JIS),
//       how many records of the data files each keyword search must find by the literal
//       algorithm, four numbers a line: loose exact loose-any-byte exact-any-byte.
//       Loose: record and keyword folded by the literal scan (fold_reference); exact: both
//       stripped by the literal walk (strip_reference). Then match_reference: a term is
//       found only where a character of the text begins and ends where one ends. The
//       any-byte counts find a term at any byte and strip blanks byte by byte, which tells
//       a search that does not walk characters from one that is wrong otherwise.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "store/data_file.h"
#include "text/fold_tables.h"
#include "text/loops.h"
#include "text/match_reference.h"

namespace {

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find(separator, at), text.size());
    parts.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

std::string fold_literally(std::string_view text) {
  const std::string source(text);
  std::vector<char> out(source.size() + 1);
  veldor::fold_reference(veldor::kMatchFoldTable, out.data(), source.c_str());
  return out.data();
}

// Leaves out CR, LF, the space and any 0x81 followed by 0x40, byte by byte.
std::string strip_any_byte(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\x81' && at + 1 < text.size() && text[at + 1] == 0x40) {
      ++at;
    } else if (c != '\r' && c != '\n' && c != ' ') {
      out += c;
    }
  }
  return out;
}

// Digits, one hyphen-minus, digits: the form the match reads as a range of numbers.
bool reads_as_range(std::string_view pattern) {
  const std::size_t hyphen = pattern.find('-');
  if (hyphen == std::string_view::npos) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i)
    if (i != hyphen && (pattern[i] < '0' || pattern[i] > '9')) return false;
  return true;
}

// Every term of the pattern found at any byte of the text. A term begins at its first
// byte even when that is a comma and ends before the next comma behind it; a trailing
// comma leaves an empty last term, which is never found. Patterns that read as a range
// are refused by the caller, so a term not found means no match.
bool matches_any_byte(std::string_view text, std::string_view pattern) {
  std::size_t at = 0;
  for (;;) {
    if (at >= pattern.size()) return false;
    const std::size_t comma = pattern.find(',', at + 1);
    const std::size_t end = comma == std::string_view::npos ? pattern.size() : comma;
    if (text.find(pattern.substr(at, end - at)) == std::string_view::npos) return false;
    if (comma == std::string_view::npos) return true;
    at = comma + 1;
  }
}

// One keyword line prepared for each kind of search: loose and exact, by characters and
// by any byte.
struct Keywords {
  std::string loose;
  std::string exact;
  std::string exact_any_byte;
};

// The records of a data file as texts: a record ends at the nearest record start behind
// it, or at the end of the file; its last byte (the LF of its last line end) is not part
// of its text, and neither is anything from a zero byte on.
std::vector<std::string_view> record_texts(std::string_view file) {
  int32_t offsets[veldor::kRecordsPerFile];
  veldor::parse_header(file.data(), file.size(), offsets);
  std::vector<std::string_view> texts;
  for (const int32_t start : offsets) {
    if (start < 0 || static_cast<std::size_t>(start) >= file.size()) continue;
    std::size_t end = file.size();
    for (const int32_t other : offsets)
      if (other > start && static_cast<std::size_t>(other) < end) end = static_cast<std::size_t>(other);
    std::string_view text = file.substr(static_cast<std::size_t>(start), end - static_cast<std::size_t>(start));
    if (end < file.size()) text.remove_suffix(1);
    texts.push_back(text.substr(0, text.find('\0')));
  }
  return texts;
}

int literal_counts(const char* words_path, char** data_paths, int data_files) {
  const std::string words_file = read_file(words_path);
  std::vector<Keywords> keywords;
  for (const std::string_view line : split(words_file, '\n')) {
    if (line.empty()) continue;
    const std::vector<std::string_view> forms = split(line, '\t');
    const std::string_view exact = forms.size() > 1 ? forms[1] : forms[0];
    const std::string exact_text(exact);
    Keywords k{fold_literally(forms[0]), veldor::strip_reference(exact_text.c_str()),
               strip_any_byte(exact)};
    for (const std::string* p : {&k.loose, &k.exact, &k.exact_any_byte}) {
      if (reads_as_range(*p)) {
        std::fprintf(stderr, "bench-helper: keyword line %zu reads as a range\n",
                     keywords.size() + 1);
        return 2;
      }
    }
    keywords.push_back(std::move(k));
  }
  std::vector<long> counts(keywords.size() * 4, 0);
  for (int f = 0; f < data_files; ++f) {
    const std::string file = read_file(data_paths[f]);
    for (const std::string_view text : record_texts(file)) {
      const std::string record(text);
      const std::string folded = fold_literally(text);
      const std::string stripped = veldor::strip_reference(record.c_str());
      const std::string stripped_any_byte = strip_any_byte(text);
      for (std::size_t i = 0; i < keywords.size(); ++i) {
        const Keywords& k = keywords[i];
        counts[i * 4 + 0] += veldor::match_reference(folded.c_str(), k.loose.c_str());
        counts[i * 4 + 1] += veldor::match_reference(stripped.c_str(), k.exact.c_str());
        counts[i * 4 + 2] += matches_any_byte(folded, k.loose);
        counts[i * 4 + 3] += matches_any_byte(stripped_any_byte, k.exact_any_byte);
      }
    }
  }
  for (std::size_t i = 0; i < keywords.size(); ++i)
    std::printf("%ld %ld %ld %ld\n", counts[i * 4], counts[i * 4 + 1], counts[i * 4 + 2],
                counts[i * 4 + 3]);
  return 0;
}

int fold_lines(const char* words_path) {
  const std::string words_file = read_file(words_path);
  for (const std::string_view line : split(words_file, '\n')) {
    if (line.empty()) continue;
    for (const char c : fold_literally(line)) std::printf("%02x", static_cast<unsigned char>(c));
    std::putchar('\n');
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "loops") == 0) {
    std::puts(veldor::loop_set_name(veldor::chosen_loop_set()));
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "fold") == 0) return fold_lines(argv[2]);
  if (argc >= 3 && std::strcmp(argv[1], "literal-counts") == 0)
    return literal_counts(argv[2], argv + 3, argc - 3);
  std::fprintf(stderr,
               "usage: bench-helper loops | fold WORDS-FILE | literal-counts WORDS-FILE "
               "DATA-FILE...\n");
  return 2;
}
