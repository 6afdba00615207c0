// The line of a hit in the result list, shared by the result list screen and the data
// tool's text output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace veldor {

// The list line of the hit at position p (data file f, slot r) of a database, composed
// from the record's head (`held` bytes of it at `head`; none for a record that could not
// be read, which gives empty columns): "%4.0d. ", the columns, then " [ffrr]\n".
[[nodiscard]] std::string list_line(uint8_t database_id, int p, uint8_t f, uint8_t r,
                                    const char* head, size_t held);

}  // namespace veldor
