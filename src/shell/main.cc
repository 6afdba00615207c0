// veldor: text-mode browser and search program for six Shift-JIS text databases.
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "shell/command_line.h"
#include "shell/out_of_memory.h"
#include "session/session.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  veldor::keep_memory_reserve();
  std::unique_ptr<veldor::Console> console;
  std::unique_ptr<veldor::Files> files;
  std::unique_ptr<veldor::Session> session;
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    // --help and --version are answered before the console takes the terminal; after an
    // invalid option start-up shows its message on the screen, what is wrong and the usage
    // go to stderr.
    const veldor::CommandLine line = veldor::parse_command_line(args);
    if (line.action == veldor::CommandAction::kHelp) {
      return std::fputs(veldor::kHelpText, stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    }
    if (line.action == veldor::CommandAction::kVersion) {
      return std::fputs(veldor::kVersionText, stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    }
    if (line.action == veldor::CommandAction::kInvalid) {
      std::fputs(veldor::invalid_option_message(line).c_str(), stderr);
      std::fputs(veldor::kUsageLine, stderr);
    }

    console = veldor::make_posix_console(line.encoding);
    files = veldor::make_posix_files();
    session = std::make_unique<veldor::Session>(*console, *files);
    veldor::run_program(*session, args);
  } catch (const std::bad_alloc&) {
    // Every allocation failure ends here, whatever the program was doing.
    veldor::end_out_of_memory(session.get(), console.get());
  }
  return 0;
}
