// Databases: the six fixed databases and every fact about each of them that the program's
// modules need (file prefix, names, record lines and their field names, search form, year
// field, result-list columns), in one constant table indexed by DatabaseId, with the
// accessors beside it. Nothing else in the program decides by database.
#pragma once

#include <cstdint>
#include <string_view>

namespace veldor {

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

// The search form has one slot per record line 0 to 14 and the keyword slot 15.
constexpr int kFormSlots = 16;
constexpr int kCriterionSlots = 15;  // slots 0 to 14 take part in a field search
constexpr int kKeywordSlot = 15;
constexpr int kMaxChosenCodes = 5;  // a code answer takes up to five codes

// One line of a search form: its display format, the slot it shows and fills (the record
// line it searches), and the code list it opens (0 for a text line).
struct FormLine {
  const char* format;
  uint8_t slot;
  uint8_t code_list;
};

// A column of a result-list row after the title column: a record line cut to `width`
// bytes, printed with the printf `conversion` between `before` and `after`.
struct ListColumn {
  uint8_t line;
  uint8_t width;
  const char* conversion;
  const char* before;
  const char* after;
};

// The title column of a result-list row: record line 0, or, when the record has a second
// title line and the two fit, line 0 + `join_before` + line `joined_line` (narrowed to
// half width when `joined_narrowed`) + `join_after`.
struct ListLayout {
  const char* header;      // the header line above the rows
  uint8_t title_width;     // bytes of the title column (the precision of its format)
  const char* join_before; // nullptr: the title column holds line 0 alone
  uint8_t joined_line;
  bool joined_narrowed;
  const char* join_after;
  uint8_t column_count;
  ListColumn columns[2];
};

// How the record reader prints a field line: as text, as a list of names, as the year
// joined with the country line after it (two lines), or not at all.
enum class ReaderPrinter : uint8_t { kText, kNames, kYearCountry, kSkip };

// One row of the record reader's fields: how it prints and the label before it.
struct ReaderRow {
  ReaderPrinter printer;
  const char* label;  // nullptr for kSkip

  // The record lines the row reads.
  constexpr int lines() const { return printer == ReaderPrinter::kYearCountry ? 2 : 1; }
};

// The record reader's view of the fields: its rows, which read the field lines in order,
// and the lines it counts as read once the fields (and free lines) are shown.
struct ReaderLayout {
  const ReaderRow* rows;
  uint8_t row_count;
  uint8_t line_count;
};

struct DatabaseInfo {
  const char* prefix;     // four characters that begin every file name of the database
  const char* name;       // display name, two full-width characters (Shift-JIS)
  const char* tool_name;  // name as the data tool spells it ("movies")
  uint8_t field_count;    // largest entry number of the form and index prompts
  uint8_t field_lines;    // record lines 0 .. field_lines - 1 are fields
  uint8_t free_lines;     // unlabelled record lines between the fields and the body
  const char* const* field_names;  // English names of the field lines (the data tool's)
  int8_t year_line;       // record line whose year orders the hits; -1: record order
  int8_t unsearchable_line;  // a field line no form line searches; -1: none
  const FormLine* form_lines;  // the search form, line n at entry n - 1; the last is MEMO
  uint8_t form_line_count;
  const char* const* field_labels;  // FieldLabels: kFormSlots field names by slot
  ListLayout list;
  ReaderLayout reader;

  constexpr uint8_t head_lines() const { return static_cast<uint8_t>(field_lines + free_lines); }
  constexpr bool sorted_by_year() const { return year_line >= 0; }
};

// Indexed by DatabaseId; row 0 is empty (no prefix, no form lines, no list columns).
extern const DatabaseInfo kDatabaseTable[kDatabaseCount + 1];

// True for 1 to 6.
constexpr bool is_database(unsigned id) { return id >= 1 && id <= kDatabaseCount; }

// The row of a database; row 0 for anything but 1 to 6.
const DatabaseInfo& database_info(unsigned id);

// DatabaseId of a database name ("movies" .. "trivia"); kNoDatabase when unknown.
[[nodiscard]] uint8_t database_by_name(std::string_view name);

// The slot whose criterion is compared with the record's memo (the form's MEMO line);
// -1 for no database.
[[nodiscard]] int memo_slot(uint8_t database_id);

// Number of form lines of a database (the largest number the form prompt accepts).
[[nodiscard]] int form_line_count(uint8_t database_id);

// Form line n (1 to form_line_count) of a database: the slot it fills and the code list
// it opens (0 for a text line). False when the database has no such line.
[[nodiscard]] bool form_line(uint8_t database_id, int n, int* slot, int* code_list);

// The field number (record line + 1) of the database's year field: movies 7, music 4,
// books 7; 0 for the databases whose hits stay in record order.
[[nodiscard]] int year_field(uint8_t database_id);

// The sort key of a hit from the leading decimal value of its year line: a year below
// 1000 counts as 3000.
constexpr uint16_t year_key(uint16_t value) { return value < 1000 ? 3000 : value; }

}  // namespace veldor
