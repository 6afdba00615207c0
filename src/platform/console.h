// Console: the terminal (or pipe) the program talks to. The program hands it Shift-JIS
// bytes and reads Shift-JIS key bytes from it; conversion to and from UTF-8, raw mode,
// signals and the terminal's restoration all live behind this interface.
#pragma once

#include <memory>
#include <string_view>

namespace veldor {

class Console {
 public:
  // Results of read_key besides a byte value 0..255.
  static constexpr int kEndOfInput = -1;  // end of file or read error on standard input
  static constexpr int kSignalled = -2;   // a terminating signal arrived; see pending_signal()

  virtual ~Console() = default;

  // Shows Shift-JIS bytes on the screen, in the order given. A multi-byte character may
  // be split across calls. Output is on the screen before the next read_key returns.
  virtual void write(std::string_view sjis) = 0;

  // On a terminal whose cursor is not at the start of a row (the last byte shown was
  // neither LF nor CR), writes a line end, converted like any output; elsewhere (a pipe,
  // a test) nothing. What is written next then begins a row of its own.
  virtual void start_row() {}

  // On a terminal, the line ended by the last line end as the terminal's width wrapped
  // it (a prompt with a long answer echoed behind it): the rows below its first that it
  // took, and the columns it took on its first row. Elsewhere (a pipe, a test) rows is -1.
  struct EndedLine {
    int rows = -1;
    int columns = 0;
  };
  [[nodiscard]] virtual EndedLine ended_line() const { return {}; }

  // Reads one key byte after the byte rules (DEL and VERASE as 0x08, LF as 0x0D, CR LF as
  // one 0x0D, cursor and function key sequences dropped, UTF-8 turned into Shift-JIS).
  virtual int read_key() = 0;

  // Number of a terminating signal (SIGINT, SIGQUIT, SIGTERM, SIGHUP) that has arrived
  // and not been acted on, or 0. The shell checks it and ends the program.
  virtual int pending_signal() = 0;

  // Gives the terminal back as it was at start, the cursor at the start of a row
  // (start_row), so a shell's prompt never shares the program's last row. Safe to call
  // more than once.
  virtual void restore() = 0;

  // Ends the process with the status. The caller has restored the terminal and closed
  // the capture file. Test consoles throw instead.
  [[noreturn]] virtual void exit_process(int status) = 0;
};

// Which encoding keys and screen use. kAuto: UTF-8 for a terminal unless its locale
// names Shift-JIS (keys when standard input is one, screen when standard output is one;
// the C and POSIX locales get UTF-8 too), Shift-JIS otherwise: piped input and output
// stay bytes as they are. kUtf8 and kShiftJis: that encoding, terminal or not.
enum class ConsoleEncoding { kAuto, kUtf8, kShiftJis };

// The console of the real process: standard input and output, termios, signals, and the
// UTF-8 conversion of a terminal driven in UTF-8.
// Call once, at start-up, before any output.
std::unique_ptr<Console> make_posix_console(ConsoleEncoding encoding = ConsoleEncoding::kAuto);

// Writes bytes to standard output as they are: the last resort when no console could be
// made (memory ran out first).
void write_unconverted(std::string_view bytes);

}  // namespace veldor
