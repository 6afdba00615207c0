// veldor-data: packs UTF-8 record sources into data files, prints data files back as
// UTF-8, checks a data directory and generates synthetic databases.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "store/data_file.h"

namespace veldor::data_tool {

// What pack reads: the text form of records, or what export writes (JSON Lines, CSV).
enum class SourceFormat : uint8_t { kText, kJson, kCsv };

struct Options {
  std::string command;
  std::string db;                   // database name, or "all" for generate
  int first = 0;                    // first file number (pack)
  int files = 1;                    // files per database (generate)
  uint64_t seed = 1;                // generate
  bool text = false;                // generate: UTF-8 source instead of data files
  bool drop_memos = false;          // pack: drop the memos whose records are gone
  bool shift_jis = false;           // pack: the source is Shift-JIS (CP932), not UTF-8
  SourceFormat source_format = SourceFormat::kText;  // pack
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
// Says "veldor-data COMMAND: MESSAGE" on stderr; returns kCannotRun.
int command_error(const char* command, const std::string& message);
// The directory argument with a "/" behind it; when it is no directory, says so on stderr
// and returns false.
bool existing_dir(Files& files, const char* command, const std::string& arg, std::string& dir);

// A Shift-JIS text folded as the searches fold criteria (fold_for_match).
std::string folded_text(std::string_view sjis);
// The code of code list `list` whose name folds to `folded_name`, or 0.
int code_by_folded_name(int list, const std::string& folded_name);
// The names of code list `list` in code order, UTF-8, separated by spaces.
std::string code_names_text(int list);

// The index lines of record line `line` for one data file: the folded line of each of its
// 100 records, cut out as the index builder cuts them.
std::vector<std::string> index_lines_of_data_file(std::string_view bytes, uint16_t line);
// The lines of an index file without their CR LF; the faults of its form (count line,
// line ends, lengths, number of lines for `records` records) go to *faults.
std::vector<std::string_view> index_file_lines(std::string_view bytes, long records,
                                               std::vector<std::string>* faults);

// True, after a message naming the command, when data file `number` of the database
// exists in dir but cannot be opened for reading.
bool unreadable_data_file(Files& files, const std::string& dir, uint8_t database_id, int number,
                          const char* command);
// The same for the file `name` of dir (a memo file).
bool unreadable_file(Files& files, const std::string& dir, const std::string& name,
                     const char* command);

// The most bytes an index file of `records` records can hold: its count line and one line
// per record, each of at most 1000 bytes and CR LF. A longer one is damaged.
constexpr off_t longest_index_file(long records) { return (records + 1) * 1002; }

// search, export, memo and index read their own arguments: those after the command word.
int search_command(Files& files, int argc, char** argv);
int export_command(Files& files, int argc, char** argv);
int memo_command(Files& files, int argc, char** argv);
extern const char kMemoUsage[];
int index_command(Files& files, int argc, char** argv);
extern const char kIndexUsage[];

// Checks the memo and index files among `names` (the listing of dir); prints each fault,
// counts the files checked into *checked and returns the number of faults.
long check_memo_and_index_files(Files& files, const std::string& dir,
                                const std::vector<std::string>& names, int* checked);

// Whole contents of a file; false when it cannot be opened or read, or is larger than
// `largest` bytes (errno EFBIG).
constexpr off_t kLargestSource = off_t{1} << 30;  // far more than 100 data files take
bool read_whole_file(Files& files, const std::string& path, std::string& out,
                     off_t largest = kLargestSource);

// All of standard input; false when it cannot be read or holds more than `largest`
// bytes (errno EFBIG).
bool read_standard_input(std::string& out, off_t largest);

// A data file as the program reads it: whole, unless it is larger than a header and 100
// records of the program's window (kLargestDataFile); then only as far as the windows of
// the records its header names reach (the bytes behind are never read). False when it
// cannot be read, or those windows reach beyond kLargestDataFileRead bytes (errno EFBIG).
// *file_size gets the file's size.
constexpr off_t kLargestDataFile =
    static_cast<off_t>(kHeaderSize + kRecordsPerFile * kRecordBufferSize);
constexpr off_t kLargestDataFileRead = off_t{64} << 20;
bool read_data_file(Files& files, const std::string& path, std::string& out,
                    off_t* file_size = nullptr);
// Creates the output directory (and its parents) when missing; returns it with "/".
bool prepare_output_dir(Files& files, const std::string& dir, std::string& prefix);

}  // namespace veldor::data_tool
