// Placeholder until this screen is built: hands control back to the main menu.
#include "search/index_search.h"
#include "shell/session.h"

namespace veldor {

bool index_search_usable(Session&) { return false; }
void index_search(Session&) {}

}  // namespace veldor
