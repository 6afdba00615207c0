// Result list: the hits twenty to a page, with the record reader behind a hit's number.
#pragma once

namespace veldor {

struct Session;

// Handler of SCREEN_RESULT_LIST.
void show_result_list(Session& s);
void draw_list_page(Session& s);

}  // namespace veldor
