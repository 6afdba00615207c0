// Keyword search over the whole text of every record, exact or loose.
#pragma once

namespace veldor {

struct Session;

// Handler of SCREEN_COMMENT_SEARCH.
void comment_search(Session& s);

// The search itself, without its dialog: prepares the keyword in slot 15 of the form
// (folded for a loose search, stripped for an exact one) and fills the hit list from
// every record of the current database. Progress goes to the screen only.
void keyword_search(Session& s, bool loose);

}  // namespace veldor
