// The tools' Files outside the test build: the POSIX ones, with no fault hook.
#include "platform/files.h"

namespace veldor {

std::unique_ptr<Files> make_tool_files() { return make_posix_files(); }

}  // namespace veldor
