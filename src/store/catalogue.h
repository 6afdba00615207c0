// Database catalogue: the directory scan that counts the records of the six databases.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"
#include "store/database.h"

namespace veldor {

// Sets counts[0..6] from a listing of the data directory (all 0 when it cannot be listed).
void scan_databases(Files& files, const std::string& data_dir,
                    uint16_t counts[kDatabaseCount + 1]);

// Adds 100 to each count in counts[1..6] whose database the listed file name belongs to:
// its fifth character is a digit and it contains the prefix (names compared upper-cased).
void count_data_file(const std::string& name, uint16_t counts[kDatabaseCount + 1]);

}  // namespace veldor
