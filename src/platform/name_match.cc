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

// Of the names that keep(i) lets through, those equal to wanted without regard to case.
template <typename Keep>
std::optional<std::string> choose_among(const std::vector<std::string>& names,
                                        std::string_view wanted, Keep keep) {
  const std::string key = upper_case_name(wanted);
  const std::string* first = nullptr;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!keep(i)) continue;
    const std::string& name = names[i];
    bool upper = false;
    if (!upper_cased_is(name, key, upper)) continue;
    if (upper) return name;  // the all-upper-case spelling wins
    if (first == nullptr || name < *first) first = &name;
  }
  if (first == nullptr) return std::nullopt;
  return *first;
}

}  // namespace

std::optional<std::string> choose_case_blind(const std::vector<std::string>& names,
                                             std::string_view wanted) {
  return choose_among(names, wanted, [](std::size_t) { return true; });
}

uint64_t case_blind_key(std::string_view name) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a over the upper-cased bytes
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (is_sjis_lead(c)) {
      h = (h ^ c) * 1099511628211ull;
      if (++i == name.size()) break;
      c = static_cast<unsigned char>(name[i]);  // the trail byte as it is
    } else if (c >= 'a' && c <= 'z') {
      c = static_cast<unsigned char>(c - 'a' + 'A');
    }
    h = (h ^ c) * 1099511628211ull;
  }
  return h;
}

std::optional<std::string> choose_case_blind(const std::vector<std::string>& names,
                                             const std::vector<uint64_t>& keys,
                                             std::string_view wanted) {
  const uint64_t key = case_blind_key(wanted);
  return choose_among(names, wanted, [&](std::size_t i) { return keys[i] == key; });
}

}  // namespace veldor
