#include "platform/name_match.h"

#include "platform/sjis_bytes.h"

namespace veldor {

std::string upper_case_name(std::string_view name) {
  std::string out(name);
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (is_sjis_lead(c)) {
      ++i;  // the trail byte of a double-byte character stays as it is
    } else if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

namespace {

// Whether `name` upper-cased is `key`, read a byte at a time without a copy (a directory
// of many names is looked through for every name asked for); `upper` tells whether name
// is in upper case already.
bool upper_cased_is(std::string_view name, std::string_view key, bool& upper) {
  if (name.size() != key.size()) return false;
  upper = true;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (is_sjis_lead(c)) {
      if (name[i] != key[i]) return false;
      if (++i < name.size() && name[i] != key[i]) return false;  // the trail byte as it is
      continue;
    }
    const unsigned char u = c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
    if (u != static_cast<unsigned char>(key[i])) return false;
    if (u != c) upper = false;
  }
  return true;
}

}  // namespace

std::optional<std::string> choose_case_blind(const std::vector<std::string>& names,
                                             std::string_view wanted) {
  const std::string key = upper_case_name(wanted);
  const std::string* first = nullptr;
  for (const std::string& name : names) {
    bool upper = false;
    if (!upper_cased_is(name, key, upper)) continue;
    if (upper) return name;  // the all-upper-case spelling wins
    if (first == nullptr || name < *first) first = &name;
  }
  if (first == nullptr) return std::nullopt;
  return *first;
}

}  // namespace veldor
