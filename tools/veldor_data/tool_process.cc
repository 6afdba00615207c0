// The process around every command: no death by SIGXFSZ, and output that could not be
// written reported, never taken for success.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/process.h"
#include "veldor_data/tool.h"

namespace veldor::data_tool {
namespace {

bool failure_said = false;  // a command said itself that its output failed

// At exit: what is left of standard output goes out; when it, or any earlier write, did
// not (a full disk, a closed descriptor), the command says so and fails.
void check_output() {
  if (failure_said) return;
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !std::ferror(stdout)) return;
  const int error = errno;
  std::fprintf(stderr, "veldor-data: standard output cannot be written%s%s\n",
               error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
  std::_Exit(kCannotRun);
}

}  // namespace

void output_failure_said() { failure_said = true; }

void set_up_process() {
  process::ignore_file_size_signal();
  std::atexit(check_output);
}

}  // namespace veldor::data_tool
