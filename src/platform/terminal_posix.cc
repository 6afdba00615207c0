#include "platform/terminal_posix.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace veldor::terminal {
namespace {

constexpr int kInput = 0;  // standard input: the terminal whose settings we change

// The state signal handlers need. Written only outside handlers, or as sig_atomic_t.
struct termios saved_settings;   // as the terminal was at start
struct termios raw_settings;     // what the program runs with
volatile sig_atomic_t have_saved = 0;   // saved_settings holds the start settings
volatile sig_atomic_t raw_wanted = 0;   // between enter_raw_mode and leave_raw_mode
volatile sig_atomic_t raw_applied = 0;  // the terminal currently has raw_settings
volatile sig_atomic_t signal_seen = 0;  // first terminating signal, or 0

// Signals whose default action ends the process (the real-time ones are added at run
// time). Each sets the flag; the program acts on it where it waits or writes.
const int kTerminating[] = {SIGINT,  SIGQUIT, SIGTERM,   SIGHUP,  SIGUSR1,
                            SIGUSR2, SIGALRM, SIGXCPU,   SIGVTALRM, SIGPROF,
                            SIGIO,   SIGPWR,  SIGSYS,    SIGTRAP,  SIGSTKFLT};
const int kFatal[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};
struct sigaction fatal_before[sizeof kFatal / sizeof kFatal[0]];  // chained to after restore

sigset_t terminating_set;  // kTerminating and the real-time signals; filled once at start
sigset_t mask_before_wait;

// tcsetattr with SIGTTOU blocked: giving the settings back never stops the process, also
// in the background. TCSADRAIN waits for the output to drain, which a stopped terminal
// (^S) never does: once a terminating signal has come, the settings change at once.
// Async-signal-safe (sigprocmask and tcsetattr are).
void apply(const struct termios* settings, int when) {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  if (signal_seen != 0) when = TCSANOW;
  while (tcsetattr(kInput, when, settings) != 0 && errno == EINTR) {
    if (signal_seen != 0) when = TCSANOW;
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Puts the start settings back (from a handler too).
void restore_now() {
  if (raw_applied && have_saved) {
    apply(&saved_settings, TCSANOW);
    raw_applied = 0;
  }
}

// Applies raw mode again after a stop, unless the shell has the terminal.
void reapply_raw() {
  if (raw_wanted && !raw_applied && in_foreground()) {
    apply(&raw_settings, TCSANOW);
    raw_applied = 1;
  }
}

void on_terminating(int sig) {
  if (signal_seen == 0) signal_seen = sig;
}

void on_stop(int sig);

void set_handler(int sig, void (*handler)(int), struct sigaction* before = nullptr) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns EINTR
  sigaction(sig, &action, before);
}

// ^Z: give the terminal back, stop with the default action, and on continuing take
// raw mode again and catch the next ^Z.
void on_stop(int sig) {
  const int saved_errno = errno;
  restore_now();
  set_handler(sig, SIG_DFL);
  sigset_t self;
  sigemptyset(&self);
  sigaddset(&self, sig);
  sigprocmask(SIG_UNBLOCK, &self, nullptr);
  raise(sig);  // the process stops here until SIGCONT
  set_handler(sig, on_stop);
  reapply_raw();
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  reapply_raw();
  errno = saved_errno;
}

// A crash: the terminal first, then whatever was in place before us (the default action,
// or a sanitizer's report).
void on_fatal(int sig) {
  restore_now();
  for (size_t i = 0; i < sizeof kFatal / sizeof kFatal[0]; ++i) {
    if (kFatal[i] == sig) sigaction(sig, &fatal_before[i], nullptr);
  }
  raise(sig);
}

// Catches sig unless it was ignored when we started (nohup, a background job): then it
// stays ignored. One call sets the handler and tells what was there; an ignored signal
// gets its setting back. REQUIRES: every signal blocked, so none is caught in between (a
// pending one that is ignored again is discarded, as if it had never been caught).
void catch_unless_ignored(int sig, void (*handler)(int)) {
  struct sigaction before;
  set_handler(sig, handler, &before);
  if (before.sa_handler == SIG_IGN) sigaction(sig, &before, nullptr);
}

void restore_at_exit() { leave_raw_mode(); }

}  // namespace

void install_signal_handlers() {
  sigemptyset(&terminating_set);
  for (int sig : kTerminating) sigaddset(&terminating_set, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&terminating_set, sig);
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigismember(&terminating_set, sig) == 1) catch_unless_ignored(sig, on_terminating);
  }
  catch_unless_ignored(SIGTSTP, on_stop);
  set_handler(SIGCONT, on_continue);
  for (size_t i = 0; i < sizeof kFatal / sizeof kFatal[0]; ++i) {
    set_handler(kFatal[i], on_fatal, &fatal_before[i]);
  }
  // A failed write is reported by its result, never by the death of the process.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  std::atexit(restore_at_exit);
}

namespace {

// The program's settings made from the terminal's own.
struct termios raw_from(const struct termios& start) {
  struct termios raw = start;
  // Non-canonical: each key byte is delivered at once, not after a whole line, and the
  // terminal's own line editing (erase, kill) is off; read_line does its own.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  // No echo: the program echoes what it accepts, converted to what the screen shows.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
  // ISIG stays on: ^C, ^\ and ^Z still send their signals, which we handle.
  // Keep all eight bits of each byte: UTF-8 and Shift-JIS keys need them.
  raw.c_iflag &= ~static_cast<tcflag_t>(ISTRIP);
  // OPOST stays on: LF still goes out as CR LF.
  // A read returns as soon as one byte is there, with no timer.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

bool enter_raw_mode() {
  if (!isatty(kInput)) return false;
  // SIGTTOU is not blocked here: in the background, tcsetattr stops the process as
  // terminal programs are stopped, and fails with EINTR once it is continued. The
  // settings are then read afresh, since the shell had the terminal meanwhile.
  for (;;) {
    if (signal_seen != 0) return false;
    struct termios start;
    if (tcgetattr(kInput, &start) != 0) return false;
    saved_settings = start;
    raw_settings = raw_from(start);
    have_saved = 1;
    // Marked first: a signal in between then restores settings that are already in place,
    // which is harmless, rather than skipping a needed restore.
    raw_applied = 1;
    // TCSANOW, never TCSAFLUSH: keys typed ahead of the program are kept.
    if (tcsetattr(kInput, TCSANOW, &raw_settings) == 0) break;
    raw_applied = 0;
    // EIO: an orphaned job in the background, which may not change the terminal at all.
    if (errno != EINTR) return false;
  }
  raw_wanted = 1;
  return true;
}

void leave_raw_mode() {
  raw_wanted = 0;
  if (raw_applied && have_saved) {
    // TCSADRAIN: what was written is shown before the settings change back.
    apply(&saved_settings, TCSADRAIN);
    raw_applied = 0;
  }
}

bool in_foreground() { return tcgetpgrp(kInput) == getpgrp(); }

int erase_char() {
  if (!have_saved) return -1;
  const cc_t c = saved_settings.c_cc[VERASE];
  return c == _POSIX_VDISABLE ? -1 : c;
}

int output_columns() {
  struct winsize size {};
  if (ioctl(1, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

int pending_signal() { return signal_seen; }

bool block_signals() {
  sigprocmask(SIG_BLOCK, &terminating_set, &mask_before_wait);
  return signal_seen != 0;
}

const sigset_t* wait_mask() { return &mask_before_wait; }

void unblock_signals() { sigprocmask(SIG_SETMASK, &mask_before_wait, nullptr); }

}  // namespace veldor::terminal
