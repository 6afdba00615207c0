#include <sys/resource.h>
#include <signal.h>
#include <unistd.h>

#include "platform/process.h"

namespace veldor::process {
namespace {

// Signals whose default action ends the process; the real-time ones are added too.
const int kTerminating[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGUSR1,
                            SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
                            SIGPWR,  SIGSYS,  SIGTRAP, SIGSTKFLT};

int held = 0;          // HeldSignals alive
sigset_t mask_before;  // the mask from before the first of them

}  // namespace

int id() { return static_cast<int>(getpid()); }

bool output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

unsigned long open_file_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return static_cast<unsigned long>(limit.rlim_cur);
}

void ignore_file_size_signal() { signal(SIGXFSZ, SIG_IGN); }

HeldSignals::HeldSignals() {
  if (held++ > 0) return;
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kTerminating) sigaddset(&set, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
  sigprocmask(SIG_BLOCK, &set, &mask_before);
}

HeldSignals::~HeldSignals() {
  if (--held > 0) return;
  sigprocmask(SIG_SETMASK, &mask_before, nullptr);  // a signal held meanwhile acts now
}

}  // namespace veldor::process
