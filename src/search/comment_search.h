// Keyword search over the whole text of every record, exact or loose.
#pragma once

namespace veldor {

struct Session;

// Handler of SCREEN_COMMENT_SEARCH.
void comment_search(Session& s);

}  // namespace veldor
