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

std::optional<std::string> choose_case_blind(const std::vector<std::string>& names,
                                             std::string_view wanted) {
  const std::string key = upper_case_name(wanted);
  const std::string* first = nullptr;
  for (const std::string& name : names) {
    if (name.size() != key.size()) continue;
    std::string upper = upper_case_name(name);
    if (upper != key) continue;
    if (upper == name) return name;  // the all-upper-case spelling wins
    if (first == nullptr || name < *first) first = &name;
  }
  if (first == nullptr) return std::nullopt;
  return *first;
}

}  // namespace veldor
