// The process of a command-line tool: its id, and the signals around work that must not be
// cut off half-way. The program's own signal handling is in terminal_posix.h.
#pragma once

namespace veldor::process {

// The process id, for names that must be this process's own.
[[nodiscard]] int id();

// True when standard output is a terminal.
[[nodiscard]] bool output_is_terminal();

// The most files the process may hold open at once; 0 when there is no limit (or it
// cannot be learned).
[[nodiscard]] unsigned long open_file_limit();

// A write past a file-size limit fails with EFBIG, as any failed write, instead of ending
// the process with SIGXFSZ.
void ignore_file_size_signal();

// While one exists, every signal whose default action ends the process (SIGPIPE included)
// waits: it takes effect once the last HeldSignals is gone. SIGKILL cannot be held.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
};

}  // namespace veldor::process
