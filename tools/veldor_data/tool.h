// veldor-data: packs UTF-8 record sources into data files, prints data files back as
// UTF-8, checks a data directory and generates synthetic databases.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace veldor::data_tool {

struct Options {
  std::string command;
  std::string db;                   // database name, or "all" for generate
  int first = 0;                    // first file number (pack)
  int files = 1;                    // files per database (generate)
  uint64_t seed = 1;                // generate
  bool text = false;                // generate: UTF-8 source instead of data files
  bool drop_memos = false;          // pack: drop the memos whose records are gone
  std::string output;               // -o DIR
  std::vector<std::string> inputs;  // positional arguments
};

// Exit statuses: kDone, kFaults (check found faults, pack refused or could not write,
// a file could not be read), kCannotRun (a wrong command line, a missing directory, a
// directory that cannot be listed, an unfinished repack met by a command that only
// reads, output that cannot be written).
constexpr int kDone = 0;
constexpr int kFaults = 1;
constexpr int kCannotRun = 2;

// Called first by main: a write past a file-size limit fails as any write (no SIGXFSZ),
// and standard output that could not be written makes the command fail at its exit.
void set_up_process();
// A command that said itself that standard output could not be written: no second word
// at exit.
void output_failure_said();

// Each returns the process exit status; messages go to stderr, records to stdout.
int pack(Files& files, const Options& o);
int unpack(Files& files, const Options& o);
int check(Files& files, const Options& o);
int generate(Files& files, const Options& o);
int codes(const Options& o);

// The database names, "movies, music, books, places, cooking and trivia".
std::string database_names();
// Says on stderr that `name` is no database, listing the valid names; returns kCannotRun.
int unknown_database(const char* command, const std::string& name);
// The directory argument with a "/" behind it; when it is no directory, says so on stderr
// and returns false.
bool existing_dir(const char* command, const std::string& arg, std::string& dir);

// A Shift-JIS text folded as the searches fold criteria (fold_for_match).
std::string folded_text(std::string_view sjis);
// The code of code list `list` whose name folds to `folded_name`, or 0.
int code_by_folded_name(int list, const std::string& folded_name);
// The names of code list `list` in code order, UTF-8, separated by spaces.
std::string code_names_text(int list);

// Warnings about the code-list lines (genre, category, prefecture) of one Shift-JIS
// record: each name that is not in its list, as (0-based line of the record, UTF-8 text).
std::vector<std::pair<size_t, std::string>> code_name_warnings(uint8_t database_id,
                                                               std::string_view record);

// The index lines of record line `line` for one data file: the folded line of each of its
// 100 records, cut out as the index builder cuts them.
std::vector<std::string> index_lines_of_data_file(std::string_view bytes, uint16_t line);
// The lines of an index file without their CR LF; the faults of its form (count line,
// line ends, lengths, number of lines for `records` records) go to *faults.
std::vector<std::string_view> index_file_lines(std::string_view bytes, long records,
                                               std::vector<std::string>* faults);

// search and export read their own arguments: those after the command word.
int search_command(Files& files, int argc, char** argv);
int export_command(Files& files, int argc, char** argv);

// Checks the memo and index files among `names` (the listing of dir); prints each fault,
// counts the files checked into *checked and returns the number of faults.
long check_memo_and_index_files(Files& files, const std::string& dir,
                                const std::vector<std::string>& names, int* checked);

// Whole contents of a file; false when it cannot be opened or read.
bool read_whole_file(Files& files, const std::string& path, std::string& out);
// Creates the output directory (and its parents) when missing; returns it with "/".
bool prepare_output_dir(const std::string& dir, std::string& prefix);

}  // namespace veldor::data_tool
