// veldor-data: packs UTF-8 record sources into data files, prints data files back as
// UTF-8, checks a data directory and generates synthetic databases.
#pragma once

#include <cstdint>
#include <string>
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
  std::string output;               // -o DIR
  std::vector<std::string> inputs;  // positional arguments
};

// Each returns the process exit status; messages go to stderr, records to stdout.
int pack(Files& files, const Options& o);
int unpack(Files& files, const Options& o);
int check(Files& files, const Options& o);
int generate(Files& files, const Options& o);
// search and export read their own arguments: those after the command word.
int search_command(Files& files, int argc, char** argv);
int export_command(Files& files, int argc, char** argv);

// Checks the memo and index files among `names` (the listing of dir); prints each fault,
// counts the files checked into *checked and returns the number of faults.
long check_memo_and_index_files(Files& files, const std::string& dir,
                                const std::vector<std::string>& names, int* checked);

// Whole contents of a file; false when it cannot be opened or read.
bool read_whole_file(Files& files, const std::string& path, std::string& out);
// Writes a file of dir through a temporary file renamed over it; false on failure.
bool replace_file(Files& files, const std::string& dir, const std::string& name,
                  const std::string& bytes);
// Creates the output directory (and its parents) when missing; returns it with "/".
bool prepare_output_dir(const std::string& dir, std::string& prefix);

}  // namespace veldor::data_tool
