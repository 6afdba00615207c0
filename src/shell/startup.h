// Start-up: command line, record counts, result buffers, capture file, the old-music
// check, then the screen dispatcher.
#pragma once

#include <string>
#include <vector>

#include "shell/command_line.h"

namespace veldor {

class Console;
class Files;
struct Session;

// Reads the arguments (program name excluded) into the session's data directory and
// capture name, and returns the whole command line (parse_command_line).
[[nodiscard]] CommandLine parse_arguments(Session& s, const std::vector<std::string>& args);

// Runs the whole program; returns only through end_program (or a test console's throw).
void run_program(Session& s, const std::vector<std::string>& args);

// Calls the handler of ScreenState, again and again.
[[noreturn]] void run_dispatcher(Session& s);

}  // namespace veldor
