// Placeholder until this screen is built: hands control back to the main menu.
#include "index/index_check.h"
#include "shell/session.h"

namespace veldor {

void check_indexes(Session&) {}

}  // namespace veldor
