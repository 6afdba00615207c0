// Result list: the hits twenty to a page, with the record reader behind a hit's number.
#pragma once

#include <cstdint>
#include <string>

namespace veldor {

struct Session;

// Handler of SCREEN_RESULT_LIST.
void show_result_list(Session& s);
void draw_list_page(Session& s);

// The list line of the hit at position p (data file f, slot r) of the current database,
// composed from the record's head in the record buffer (`held` bytes of it; none for a
// record that could not be read, which gives empty columns): "%4.0d. ", the columns,
// then " [ffrr]\n".
[[nodiscard]] std::string hit_list_line(Session& s, uint32_t p, uint8_t f, uint8_t r);

}  // namespace veldor
