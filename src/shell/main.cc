// veldor: text-mode browser and search program for six Shift-JIS text databases.
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "shell/out_of_memory.h"
#include "shell/session.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  veldor::keep_memory_reserve();
  std::unique_ptr<veldor::Console> console;
  std::unique_ptr<veldor::Files> files;
  std::unique_ptr<veldor::Session> session;
  try {
    console = veldor::make_posix_console();
    files = veldor::make_posix_files();
    session = std::make_unique<veldor::Session>(*console, *files);
    std::vector<std::string> args(argv + 1, argv + argc);
    veldor::run_program(*session, args);
  } catch (const std::bad_alloc&) {
    // Every allocation failure ends here, whatever the program was doing.
    veldor::end_out_of_memory(session.get(), console.get());
  }
  return 0;
}
