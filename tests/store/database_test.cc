/*
 * Checks each database's table entry and the look-ups by name and by id against one row of
 * expected values per database, and what unknown names and ids give.
 */
#include "store/database.h"

#include <gtest/gtest.h>

namespace veldor {
namespace {

TEST(DatabaseTable, NamesLinesAndYearFields) {
  struct Case {
    const char* name;
    uint8_t id;
    uint8_t fields;
    uint8_t free;
    const char* prefix;
    int year_field;
  };
  const Case cases[] = {
      {"movies", kMovies, 13, 3, "MOVI", 7}, {"music", kMusic, 5, 3, "MUS_", 4},
      {"books", kBooks, 9, 3, "BOOK", 7},    {"places", kPlaces, 9, 3, "TAMB", 0},
      {"cooking", kCooking, 3, 0, "COOK", 0}, {"trivia", kTrivia, 3, 0, "ZATU", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(database_by_name(c.name), c.id);
    EXPECT_EQ(kDatabaseTable[c.id].field_lines, c.fields);
    EXPECT_EQ(kDatabaseTable[c.id].free_lines, c.free);
    EXPECT_STREQ(kDatabaseTable[c.id].prefix, c.prefix);
    EXPECT_EQ(year_field(c.id), c.year_field);
    EXPECT_EQ(kDatabaseTable[c.id].sorted_by_year(), c.year_field != 0);
  }
  // Names must match whole and in lower case; movie is not enough for movies.
  for (const char* unknown : {"", "Movies", "movie", "all"}) {
    EXPECT_EQ(database_by_name(unknown), kNoDatabase) << unknown;
  }
  EXPECT_EQ(year_field(kNoDatabase), 0);
  // Ids end at 6; comparing addresses shows that 7 gets the table's own entry for no database.
  EXPECT_EQ(&database_info(7), &kDatabaseTable[kNoDatabase]);
}

}  // namespace
}  // namespace veldor
