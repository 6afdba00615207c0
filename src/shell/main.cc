// veldor: text-mode browser and search program for six Shift-JIS text databases.
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "shell/session.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  auto console = veldor::make_posix_console();
  auto files = veldor::make_posix_files();
  auto session = std::make_unique<veldor::Session>(*console, *files);
  std::vector<std::string> args(argv + 1, argv + argc);
  veldor::run_program(*session, args);
  return 0;
}
