// Case-blind file name matching: which of a directory's names stands for a wanted name.
// Only ASCII letters fold, and the second byte of a Shift-JIS character never does.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veldor {

// The name upper-cased, Shift-JIS aware.
std::string upper_case_name(std::string_view name);

// Among names, those equal to wanted without regard to case: the all-upper-case one
// when there is one, else the first in byte order. None when nothing matches.
std::optional<std::string> choose_case_blind(const std::vector<std::string>& names,
                                             std::string_view wanted);

// The same choice among one list of names for many wanted names: the names upper-cased
// once and sorted. (Names equal but for case differ first at a letter, where the upper-case
// one is the smaller byte, so the all-upper-case name is also the first in byte order.)
class CaseBlindIndex {
 public:
  explicit CaseBlindIndex(const std::vector<std::string>& names);
  [[nodiscard]] std::optional<std::string> choose(std::string_view wanted) const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;  // (upper-cased, as listed)
};

}  // namespace veldor
