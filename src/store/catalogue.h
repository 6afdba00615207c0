// Database catalogue: the six fixed databases, the directory scan that counts their
// records, and the main menu that lets the user choose one.
#pragma once

#include <cstdint>
#include <string>

namespace veldor {

struct Session;

enum DatabaseId : uint8_t {
  kNoDatabase = 0,
  kMovies = 1,
  kMusic = 2,
  kBooks = 3,
  kPlaces = 4,
  kCooking = 5,
  kTrivia = 6,
};
constexpr int kDatabaseCount = 6;

struct DatabaseInfo {
  const char* prefix;   // four characters that begin every file name of the database
  const char* name;     // display name, two full-width characters (Shift-JIS)
  uint8_t field_count;  // largest entry number of the form and index prompts
};

// Indexed by DatabaseId; row 0 is empty.
extern const DatabaseInfo kDatabaseTable[kDatabaseCount + 1];

// Sets record_count[1..6] of the session from a listing of its data directory.
void scan_databases(Session& s);

// Adds 100 to each count in counts[1..6] whose database the listed file name belongs to:
// its fifth character is a digit and it contains the prefix (names compared upper-cased).
void count_data_file(const std::string& name, uint16_t counts[kDatabaseCount + 1]);

// Handler of SCREEN_MAIN_MENU.
void main_menu(Session& s);

}  // namespace veldor
