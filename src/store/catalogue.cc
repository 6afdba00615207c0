// Database catalogue: the record count scan.
#include "store/catalogue.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "store/data_file.h"

namespace veldor {

namespace {

// Names are compared upper-cased. A directory of many data files is scanned at every
// start, so each name is upper-cased once into a buffer of the stack.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool has_data_extension(std::string_view name) {
  constexpr std::string_view kExtension = ".VLD";
  if (name.size() <= kExtension.size()) return false;
  const std::size_t at = name.size() - kExtension.size();
  for (std::size_t k = 0; k < kExtension.size(); ++k)
    if (upper(name[at + k]) != kExtension[k]) return false;
  return true;
}

// Whether `text` holds `word`, its first byte looked for before the rest is compared.
bool holds(std::string_view text, std::string_view word) {
  if (word.empty()) return true;
  if (text.size() < word.size()) return false;
  const char* const last = text.data() + (text.size() - word.size());
  for (const char* p = text.data(); p <= last; ++p)
    if (*p == word[0] && std::memcmp(p + 1, word.data() + 1, word.size() - 1) == 0) return true;
  return false;
}

// The prefixes, and each as one 32-bit word when they are all four bytes long (as the
// table's are), with the databases whose prefix begins with each byte: a place of a name
// is compared with the prefixes only where one of them could begin.
struct Prefixes {
  std::array<std::string_view, kDatabaseCount + 1> views{};
  std::array<uint32_t, kDatabaseCount + 1> words{};
  std::array<uint8_t, 256> starting{};  // bit id set: prefix id begins with that byte
  bool all_four = true;
  bool no_digit_or_dot = true;  // no prefix holds a digit or "."
};

uint32_t word_at(const char* p) {
  uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

const Prefixes& prefixes() {
  static_assert(kDatabaseCount < 8, "one bit a database");
  static const Prefixes table = [] {
    Prefixes t;
    for (int id = 1; id <= kDatabaseCount; ++id) {
      t.views[id] = kDatabaseTable[id].prefix;
      t.all_four = t.all_four && t.views[id].size() == sizeof(uint32_t);
      if (t.all_four) t.words[id] = word_at(t.views[id].data());
      if (!t.views[id].empty())
        t.starting[static_cast<unsigned char>(t.views[id][0])] |= static_cast<uint8_t>(1u << id);
      for (const char c : t.views[id])
        if (c == '.' || is_digit(c)) t.no_digit_or_dot = false;
    }
    return t;
  }();
  return table;
}

void count_upper_cased(std::string_view upper_name, uint16_t counts[kDatabaseCount + 1]) {
  const Prefixes& p = prefixes();
  unsigned found = 0;  // bit id: the name holds prefix id
  if (p.all_four) {
    for (std::size_t at = 0; at + sizeof(uint32_t) <= upper_name.size(); ++at) {
      const unsigned ids = p.starting[static_cast<unsigned char>(upper_name[at])];
      if (ids == 0) continue;
      const uint32_t w = word_at(upper_name.data() + at);
      for (int id = 1; id <= kDatabaseCount; ++id)
        if ((ids >> id & 1) != 0 && w == p.words[id]) found |= 1u << id;
    }
  } else {
    for (int id = 1; id <= kDatabaseCount; ++id)
      if (holds(upper_name, p.views[id])) found |= 1u << id;
  }
  for (int id = 1; id <= kDatabaseCount; ++id) {
    if ((found >> id & 1) != 0) counts[id] = static_cast<uint16_t>(counts[id] + kRecordsPerFile);
  }
}

}  // namespace

void count_data_file(const std::string& name, uint16_t counts[kDatabaseCount + 1]) {
  if (name.size() < 5 || !is_digit(name[4])) return;  // digits have no case
  // The usual name, four bytes, four digits and the extension: every place of it but the
  // first holds a digit or the dot, which no prefix has, so its first four bytes tell.
  const Prefixes& p = prefixes();
  if (p.all_four && p.no_digit_or_dot && name.size() == 12 && name[8] == '.' &&
      is_digit(name[5]) && is_digit(name[6]) && is_digit(name[7])) {
    char head[sizeof(uint32_t)];
    for (std::size_t i = 0; i < sizeof head; ++i) head[i] = upper(name[i]);
    const uint32_t w = word_at(head);
    for (int id = 1; id <= kDatabaseCount; ++id)
      if (w == p.words[id]) counts[id] = static_cast<uint16_t>(counts[id] + kRecordsPerFile);
    return;
  }
  char buffer[256];
  if (name.size() > sizeof buffer) {
    std::string upper_name = name;
    for (char& c : upper_name) c = upper(c);
    count_upper_cased(upper_name, counts);
    return;
  }
  for (std::size_t i = 0; i < name.size(); ++i) buffer[i] = upper(name[i]);
  count_upper_cased(std::string_view(buffer, name.size()), counts);
}

void scan_databases(Files& files, const std::string& data_dir,
                    uint16_t counts[kDatabaseCount + 1]) {
  for (int id = 0; id <= kDatabaseCount; ++id) counts[id] = 0;
  for (const std::string& name : files.list_dir(data_dir)) {
    if (has_data_extension(name)) count_data_file(name, counts);
  }
}

}  // namespace veldor
