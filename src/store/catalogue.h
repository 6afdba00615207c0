// Database catalogue: the directory scan that counts the records of the six databases,
// and the main menu that lets the user choose one.
#pragma once

#include <cstdint>
#include <string>

#include "store/database.h"

namespace veldor {

struct Session;

// Sets record_count[1..6] of the session from a listing of its data directory.
void scan_databases(Session& s);

// Adds 100 to each count in counts[1..6] whose database the listed file name belongs to:
// its fifth character is a digit and it contains the prefix (names compared upper-cased).
void count_data_file(const std::string& name, uint16_t counts[kDatabaseCount + 1]);

// Handler of SCREEN_MAIN_MENU.
void main_menu(Session& s);

}  // namespace veldor
