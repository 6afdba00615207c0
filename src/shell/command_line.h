// The program's command line: -P and the data directory, the capture file name, and the
// long options --help, --version and --encoding.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"

namespace veldor {

enum class CommandAction { kRun, kHelp, kVersion, kInvalid };

struct CommandLine {
  CommandAction action = CommandAction::kRun;
  ConsoleEncoding encoding = ConsoleEncoding::kAuto;
  std::string data_dir;      // empty, or ending in "/"
  std::string data_dir_shown = ".";  // the data directory as messages name it: as typed
                                     // behind the last -P ("/" for -P alone), else "."
  std::string capture_name;  // the first argument that is no option; empty: no capture
  std::string invalid_option;  // with kInvalid: the argument that made the line invalid
};

// Reads the arguments (program name excluded) left to right. The walk stops at --help or
// --version, and at the first invalid option (any other argument beginning with "-"
// whose second character is neither "P" nor "p"); what was read before it is kept.
[[nodiscard]] CommandLine parse_command_line(const std::vector<std::string>& args);

// What standard error says of an invalid command line, before the usage line: the
// argument that is wrong ("veldor: unknown option --bogus").
[[nodiscard]] std::string invalid_option_message(const CommandLine& line);

// What standard error says when the capture file's name is a directory: most likely the
// data directory, written apart from its -P.
[[nodiscard]] std::string capture_directory_message(const std::string& name);

// Standard output texts of --help and --version, and the one-line usage that goes to
// standard error after an invalid option.
extern const char kHelpText[];
extern const char kVersionText[];
extern const char kUsageLine[];

}  // namespace veldor
