// Case-blind file name matching: which of a directory's names stands for a wanted name.
// Only ASCII letters fold, and the second byte of a Shift-JIS character never does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veldor {

// The name upper-cased, Shift-JIS aware.
std::string upper_case_name(std::string_view name);

// Among names, those equal to wanted without regard to case: the all-upper-case one
// when there is one, else the first in byte order. None when nothing matches.
std::optional<std::string> choose_case_blind(const std::vector<std::string>& names,
                                             std::string_view wanted);

// A number that names equal without regard to case share (and other names seldom do).
uint64_t case_blind_key(std::string_view name);

// choose_case_blind with keys[i] == case_blind_key(names[i]): a name whose key differs
// from the wanted one's is passed over with one comparison.
std::optional<std::string> choose_case_blind(const std::vector<std::string>& names,
                                             const std::vector<uint64_t>& keys,
                                             std::string_view wanted);

}  // namespace veldor
