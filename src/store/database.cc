// The table of the six databases.
#include "store/database.h"

#include <iterator>

#include "store/database_texts.h"

namespace veldor {
namespace {

using texts::kBookLines, texts::kCookingLines, texts::kMovieLines, texts::kMusicLines,
    texts::kPlaceLines, texts::kTriviaLines;

// Entry n - 1 is form line n, and its slot is the record line searched. Order matters: memo_slot
// takes the last entry as the memo line, so a new line must go before it. Here that entry has slot
// 13, the first record line after the 13 fields. The third entry opens code list 1.
constexpr FormLine kMovieForm[] = {
    {kMovieLines[0], 0, 0},  {kMovieLines[1], 1, 0},  {kMovieLines[2], 2, 1},
    {kMovieLines[3], 3, 0},  {kMovieLines[4], 4, 0},  {kMovieLines[5], 5, 0},
    {kMovieLines[6], 6, 0},  {kMovieLines[7], 7, 0},  {kMovieLines[8], 8, 0},
    {kMovieLines[9], 9, 0},  {kMovieLines[10], 10, 0}, {kMovieLines[11], 11, 0},
    {kMovieLines[12], 12, 0}, {kMovieLines[13], 13, 0},
};
constexpr FormLine kMusicForm[] = {
    {kMusicLines[0], 0, 0}, {kMusicLines[1], 1, 0}, {kMusicLines[2], 2, 2},
    {kMusicLines[3], 3, 0}, {kMusicLines[4], 4, 0}, {kMusicLines[5], 5, 0},
};
// Slots 0 to 8 are the nine fields and slot 9 is the memo; only the category line opens a code
// list.
constexpr FormLine kBookForm[] = {
    {kBookLines[0], 0, 0}, {kBookLines[1], 1, 0}, {kBookLines[2], 2, 3}, {kBookLines[3], 3, 0},
    {kBookLines[4], 4, 0}, {kBookLines[5], 5, 0}, {kBookLines[6], 6, 0}, {kBookLines[7], 7, 0},
    {kBookLines[8], 8, 0}, {kBookLines[9], 9, 0},
};
// Record line 4 of a place is not searchable, so from line 5 on the slot is the number.
constexpr FormLine kPlaceForm[] = {
    {kPlaceLines[0], 0, 0}, {kPlaceLines[1], 1, 5}, {kPlaceLines[2], 2, 4},
    {kPlaceLines[3], 3, 0}, {kPlaceLines[4], 5, 0}, {kPlaceLines[5], 6, 0},
    {kPlaceLines[6], 7, 0}, {kPlaceLines[7], 8, 0}, {kPlaceLines[8], 9, 0},
};
// Three fields, then the memo in slot 3; the trivia form below has the same shape and differs in
// its code list.
constexpr FormLine kCookingForm[] = {
    {kCookingLines[0], 0, 0}, {kCookingLines[1], 1, 6}, {kCookingLines[2], 2, 0},
    {kCookingLines[3], 3, 0},
};
constexpr FormLine kTriviaForm[] = {
    {kTriviaLines[0], 0, 0}, {kTriviaLines[1], 1, 7}, {kTriviaLines[2], 2, 0},
    {kTriviaLines[3], 3, 0},
};

using P = ReaderPrinter;
namespace rt = texts;
constexpr ReaderRow kMovieRows[] = {
    {P::kText, rt::kMovieReaderLabels[0]},  {P::kText, rt::kMovieReaderLabels[1]},
    {P::kText, rt::kMovieReaderLabels[2]},  {P::kText, rt::kMovieReaderLabels[3]},
    {P::kNames, rt::kMovieReaderLabels[4]}, {P::kNames, rt::kMovieReaderLabels[5]},
    {P::kYearCountry, rt::kMovieReaderLabels[6]}, {P::kText, rt::kMovieReaderLabels[7]},
    {P::kText, rt::kMovieReaderLabels[8]},  {P::kText, rt::kMovieReaderLabels[9]},
    {P::kText, rt::kMovieReaderLabels[10]}, {P::kText, rt::kMovieReaderLabels[11]},
};
constexpr ReaderRow kMusicRows[] = {
    {P::kText, rt::kMusicReaderLabels[0]}, {P::kNames, rt::kMusicReaderLabels[1]},
    {P::kText, rt::kMusicReaderLabels[2]}, {P::kText, rt::kMusicReaderLabels[3]},
    {P::kText, rt::kMusicReaderLabels[4]},
};
constexpr ReaderRow kBookRows[] = {
    {P::kText, rt::kBookReaderLabels[0]}, {P::kText, rt::kBookReaderLabels[1]},
    {P::kText, rt::kBookReaderLabels[2]}, {P::kNames, rt::kBookReaderLabels[3]},
    {P::kText, rt::kBookReaderLabels[4]}, {P::kText, rt::kBookReaderLabels[5]},
    {P::kText, rt::kBookReaderLabels[6]}, {P::kText, rt::kBookReaderLabels[7]},
    {P::kText, rt::kBookReaderLabels[8]},
};
// Line 4 of a place is read and not shown.
constexpr ReaderRow kPlaceRows[] = {
    {P::kText, rt::kPlaceReaderLabels[0]}, {P::kText, rt::kPlaceReaderLabels[1]},
    {P::kText, rt::kPlaceReaderLabels[2]}, {P::kText, rt::kPlaceReaderLabels[3]},
    {P::kSkip, nullptr},                   {P::kText, rt::kPlaceReaderLabels[4]},
    {P::kText, rt::kPlaceReaderLabels[5]}, {P::kText, rt::kPlaceReaderLabels[6]},
    {P::kText, rt::kPlaceReaderLabels[7]},
};
constexpr ReaderRow kCookingRows[] = {
    {P::kText, rt::kCookingReaderLabels[0]},
    {P::kText, rt::kCookingReaderLabels[1]},
    {P::kText, rt::kCookingReaderLabels[2]},
};
constexpr ReaderRow kTriviaRows[] = {
    {P::kText, rt::kTriviaReaderLabels[0]},
    {P::kText, rt::kTriviaReaderLabels[1]},
    {P::kText, rt::kTriviaReaderLabels[2]},
};

// Taking the array by reference lets N be deduced, so the row count cannot drift from the array.
// Only a pointer to the rows is kept, so they must outlive the layout, as the namespace-scope
// arrays do. The line count is given by hand and checked by reader_fits.
template <size_t N>
constexpr ReaderLayout reader_layout(const ReaderRow (&rows)[N], uint8_t line_count) {
  return {rows, static_cast<uint8_t>(N), line_count};
}

// The field lines the reader's rows read, in all.
constexpr int reader_row_lines(const ReaderLayout& layout) {
  // A kSkip row still counts as one line, since its line is read though not shown. Movies give 11
  // rows of one line and one of two, 13 in all.
  int lines = 0;
  for (int i = 0; i < layout.row_count; ++i) lines += layout.rows[i].lines();
  return lines;
}

// Labels are looked up by slot, not by form line, so each array needs an entry for all 16 slots,
// even those its form does not use.
static_assert(std::size(texts::kMovieLabels) == kFormSlots);
static_assert(std::size(texts::kMusicLabels) == kFormSlots);
static_assert(std::size(texts::kBookLabels) == kFormSlots);
static_assert(std::size(texts::kPlaceLabels) == kFormSlots);
static_assert(std::size(texts::kCookingLabels) == kFormSlots);
static_assert(std::size(texts::kTriviaLabels) == kFormSlots);
// A form must use each of its display formats: a format added to the texts without an entry here
// stops the build.
static_assert(std::size(kMovieForm) == std::size(kMovieLines));
static_assert(std::size(kMusicForm) == std::size(kMusicLines));
static_assert(std::size(kBookForm) == std::size(kBookLines));
static_assert(std::size(kPlaceForm) == std::size(kPlaceLines));
static_assert(std::size(kCookingForm) == std::size(kCookingLines));
static_assert(std::size(kTriviaForm) == std::size(kTriviaLines));
// Headers are indexed by DatabaseId, so entry 0 is needed for kNoDatabase too.
static_assert(std::size(texts::kListHeaders) == kDatabaseCount + 1);

// English names of the field lines, by record line, as the data tool spells them.
constexpr const char* kMovieFields[] = {"title",  "original", "genre",   "director", "cast",
                                        "staff",  "year",     "country", "runtime",  "company",
                                        "media",  "remarks",  "registrant"};
// The position of a name is its record line: "date" is entry 3, which is also the year line of
// music in the table.
constexpr const char* kMusicFields[] = {"title", "artist", "genre", "date", "registrant"};
constexpr const char* kBookFields[] = {"title", "subtitle", "category", "author",    "publisher",
                                       "price", "date",     "remarks",  "registrant"};
// Line 4 of a place is not shown by the reader and has no form line.
constexpr const char* kPlaceFields[] = {"name",  "category", "prefecture", "phone",     "hidden",
                                        "access", "hours",   "remarks",    "registrant"};
constexpr const char* kCookingFields[] = {"name", "category", "registrant"};
constexpr const char* kTriviaFields[] = {"title", "category", "registrant"};

// The table keeps these arrays as bare pointers, so their length is lost there and field_lines is
// the only bound. These counts must equal the field_lines values in the table's rows.
static_assert(std::size(kMovieFields) == 13 && std::size(kMusicFields) == 5 &&
              std::size(kBookFields) == 9 && std::size(kPlaceFields) == 9 &&
              std::size(kCookingFields) == 3 && std::size(kTriviaFields) == 3);

// The conversion both cuts and pads to four bytes, so "1999/05" prints as "1999" and a shorter
// value keeps the column's width. Title width plus columns comes to 52 bytes for each database:
// movies 45 + 2 + 4 + 1, music and books 44 + 3 + 4 + 1, places 42 + 3 + 7. Changing one width
// means adjusting another.
constexpr ListColumn kYearColumn = {6, 4, "%-4.4s", " (", ")"};
constexpr ListColumn kReleaseColumn = {3, 4, "%-4.4s", "  (", ")"};
constexpr ListColumn kPublishedColumn = {6, 4, "%-4.4s", "  (", ")"};

}  // namespace

// Each row: prefix, name, tool name, field count (prompts), field lines, free lines, field
// names, year line, unsearchable line, form lines, field labels, result-list layout, the
// record reader's rows and the lines it counts for them.
constexpr DatabaseInfo kDatabaseTable[kDatabaseCount + 1] = {
    {"", "", "", 0, 0, 0, nullptr, -1, -1, nullptr, 0, nullptr,
     {"", 0, nullptr, 0, false, "", 0, {}}, {nullptr, 0, 0}},
    {"MOVI", texts::kMoviesName, "movies", 14, 13, 3, kMovieFields, 6, -1,
     kMovieForm, std::size(kMovieForm), texts::kMovieLabels,
     {texts::kListHeaders[kMovies], 45, "  ", 1, false, "", 1, {kYearColumn}},
     reader_layout(kMovieRows, 16)},
    {"MUS_", texts::kMusicName, "music", 9, 5, 3, kMusicFields, 3, -1,
     kMusicForm, std::size(kMusicForm), texts::kMusicLabels,
     {texts::kListHeaders[kMusic], 44, " / ", 1, false, "", 1, {kReleaseColumn}},
     reader_layout(kMusicRows, 7)},
    {"BOOK", texts::kBooksName, "books", 13, 9, 3, kBookFields, 6, -1,
     kBookForm, std::size(kBookForm), texts::kBookLabels,
     {texts::kListHeaders[kBooks], 44, " / ", 3, true, "", 1, {kPublishedColumn}},
     reader_layout(kBookRows, 12)},
    {"TAMB", texts::kPlacesName, "places", 12, 9, 3, kPlaceFields, -1, 4,
     kPlaceForm, std::size(kPlaceForm), texts::kPlaceLabels,
     {texts::kListHeaders[kPlaces], 42, nullptr, 0, false, "", 2,
      {{1, 2, "%2.2s", " ", ""}, {2, 6, "%-6.6s", " ", ""}}},
     reader_layout(kPlaceRows, 12)},
    {"COOK", texts::kCookingName, "cooking", 4, 3, 0, kCookingFields, -1, -1,
     kCookingForm, std::size(kCookingForm), texts::kCookingLabels,
     {texts::kListHeaders[kCooking], 52, nullptr, 0, false, "", 0, {}},
     reader_layout(kCookingRows, 3)},
    {"ZATU", texts::kTriviaName, "trivia", 4, 3, 0, kTriviaFields, -1, -1,
     kTriviaForm, std::size(kTriviaForm), texts::kTriviaLabels,
     {texts::kListHeaders[kTrivia], 52, " (", 1, true, ")", 0, {}},
     reader_layout(kTriviaRows, 3)},
};

// The reader's rows read exactly the field lines, and it counts the field and free lines
// as read once it has shown them; music counts one line less (its page-back lands one
// line earlier).
constexpr bool reader_fits(uint8_t id) {
  // For movies, the rows read 13 lines and the count is 13 + 3 = 16; for music, 5 lines and 5 + 3
  // - 1 = 7.
  const DatabaseInfo& db = kDatabaseTable[id];
  const int short_by = id == kMusic ? 1 : 0;
  return reader_row_lines(db.reader) == db.field_lines &&
         db.reader.line_count == db.head_lines() - short_by;
}
// Evaluated at compile time, so a changed row or count that breaks the match does not build.
// Databases are named one by one; a new one has to be added here.
static_assert(reader_fits(kMovies) && reader_fits(kMusic) && reader_fits(kBooks) &&
              reader_fits(kPlaces) && reader_fits(kCooking) && reader_fits(kTrivia));

// The parameter is unsigned, so a negative number converts to a large one and also gets row 0.
// Callers always get a valid reference, but row 0 has null pointers for its form lines, field
// names and labels.
const DatabaseInfo& database_info(unsigned id) {
  return is_database(id) ? kDatabaseTable[id] : kDatabaseTable[kNoDatabase];
}

uint8_t database_by_name(std::string_view name) {
  // Starts at 1 to pass over the empty row 0.
  for (uint8_t id = 1; id <= kDatabaseCount; ++id) {
    // Compares the characters exactly, so case matters: "Movies" is not found.
    if (name == kDatabaseTable[id].tool_name) return id;
  }
  return kNoDatabase;
}

int memo_slot(uint8_t database_id) {
  // Row 0 has no form lines, so without this test the index below would be -1 on a null pointer.
  if (!is_database(database_id)) return -1;
  const DatabaseInfo& db = kDatabaseTable[database_id];
  // Relies on the memo being the last form line: 13 for movies, 9 for places, where the slot is
  // one more than the entry's index.
  return db.form_lines[db.form_line_count - 1].slot;
}

// Gives 0 for an unknown database through row 0, which form_line relies on to refuse it.
int form_line_count(uint8_t database_id) { return database_info(database_id).form_line_count; }

// On false, *slot and *code_list are left as they were. For places, n = 2 gives slot 1 and code
// list 5, and n = 5 gives slot 5 and code list 0.
bool form_line(uint8_t database_id, int n, int* slot, int* code_list) {
  // Also guards the table index below: an id outside 1 to 6 has a count of 0, so no n gets past
  // this line.
  if (n < 1 || n > form_line_count(database_id)) return false;
  const FormLine& line = kDatabaseTable[database_id].form_lines[n - 1];
  *slot = line.slot;
  *code_list = line.code_list;
  return true;
}

// A year_line of -1 becomes 0, so "no year field" needs no branch of its own.
int year_field(uint8_t database_id) { return database_info(database_id).year_line + 1; }

}  // namespace veldor
