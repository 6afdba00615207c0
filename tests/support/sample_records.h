// The records of the program's sample databases (data/*.txt in the source tree), in
// Shift-JIS, as the keyword search sees them: lines ending in CR LF, the last line end's
// LF left out (it becomes the end of the text).
#pragma once

#include <string>
#include <vector>

namespace veldor::testing {

// The records, or none when VELDOR_SOURCE_DIR is not set.
std::vector<std::string> sample_records();

}  // namespace veldor::testing
