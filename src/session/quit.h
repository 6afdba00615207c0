// The ways out of the program: the quit confirmation of every screen's Q command, and
// the one exit path that closes the capture file and gives the terminal back.
#pragma once

namespace veldor {

struct Session;

// Asks "よろしいですか (Y,N)="; ends the program on Y or Return, returns otherwise.
void confirm_quit(Session& s);

// Writes the capture file out and closes it, restores the terminal, ends with status.
[[noreturn]] void end_program(Session& s, int status);

// Ends the program (status 128 + signal) when a terminating signal has arrived.
void end_if_signalled(Session& s);

}  // namespace veldor
