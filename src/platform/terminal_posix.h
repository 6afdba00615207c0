// The terminal and the signals of the real process: raw keyboard mode on standard input,
// its restoration on every way out (signals included), and the flag that terminating
// signals set. Process-wide by nature: signal handlers can only reach file-level state.
#pragma once

#include <signal.h>

namespace veldor::terminal {

// Installs the signal handlers. Call once, before enter_raw_mode.
void install_signal_handlers();

// Saves the settings of standard input and switches it to non-canonical, no-echo mode.
// A process in the background is stopped (SIGTTOU) until it is continued in the
// foreground, and only then reads and changes the settings. False (and nothing changed)
// when standard input is no terminal, or a terminating signal came first.
bool enter_raw_mode();
// Gives standard input its saved settings back; safe to call more than once.
void leave_raw_mode();

// True when standard input is the terminal and our process group owns it.
bool in_foreground();

// The width in columns of the terminal on standard output, or 0 when it tells none.
int output_columns();

// The terminal's erase character, or -1 when there is none (or no terminal).
int erase_char();

// The first terminating signal that arrived, or 0: SIGINT, SIGQUIT, SIGTERM, SIGHUP and
// every other signal whose default action ends the process (SIGUSR1, SIGALRM, SIGXCPU,
// SIGTRAP, the real-time signals and so on).
int pending_signal();

// Blocks the terminating signals and returns whether one has already arrived; the
// caller then waits with wait_mask() and calls unblock_signals() afterwards. This closes
// the gap between testing the flag and starting to wait.
bool block_signals();
const sigset_t* wait_mask();  // the mask from before block_signals()
void unblock_signals();

}  // namespace veldor::terminal
