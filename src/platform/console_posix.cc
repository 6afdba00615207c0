// The console of the real process: standard output, buffered and (on a terminal driven
// in UTF-8) converted; standard input through the key byte rules; the terminal and signals
// through terminal_posix.
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/row_tracker.h"
#include "platform/terminal_posix.h"
#include "platform/utf8_output.h"

namespace veldor {
namespace {

constexpr size_t kFlushAt = 8192;   // bytes of output held before they are written
constexpr int kProbeMillis = 200;   // longest wait for the terminal's answer

constexpr size_t kWritePiece = 4096;  // most bytes one write hands over (a pipe takes this much
                                      // without blocking once poll says it takes any)

// True when a character set name is one of Shift-JIS (code page 932): SHIFT_JIS, SJIS,
// CP932 or WINDOWS-31J, letter case and punctuation aside, as locale names write them
// ("ja_JP.SJIS", "ja_JP.Shift_JIS", "ja_JP.sjis").
bool names_shift_jis(std::string_view codeset) {
  std::string plain;
  for (char c : codeset) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      plain += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return plain == "SHIFTJIS" || plain == "SJIS" || plain == "CP932" || plain == "WINDOWS31J";
}

// The character set part of a locale name: "UTF-8" of "en_US.UTF-8@euro", "" for "C".
std::string_view codeset_of_name(const char* name) {
  if (name == nullptr) return {};
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr) return {};
  std::string_view codeset(dot + 1);
  return codeset.substr(0, codeset.find('@'));
}

// The locale the environment asks for, as setlocale reads it: LC_ALL, then LC_CTYPE,
// then LANG, the first that is set and not empty.
const char* environment_locale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return nullptr;
}

// True when the user's locale (LC_CTYPE from the environment) uses Shift-JIS. Every other
// character set, the C or POSIX locale's included, counts as UTF-8, which nearly every
// terminal today decodes. The program itself keeps running in the "C" locale. A locale
// that is named but not installed still tells the terminal's character set: a terminal
// set up for ja_JP.SJIS shows Shift-JIS whether or not this machine has that locale.
bool locale_is_shift_jis() {
  const char* current = setlocale(LC_CTYPE, nullptr);
  const std::string before = current ? current : "C";
  bool shift_jis = false;
  if (setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    shift_jis = codeset != nullptr && names_shift_jis(codeset);
  } else {
    shift_jis = names_shift_jis(codeset_of_name(environment_locale()));
  }
  setlocale(LC_CTYPE, before.c_str());
  return shift_jis;
}

// A terminal that answers no queries: the width probe would only wait out its time.
bool terminal_is_dumb() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strcmp(term, "dumb") == 0;
}

// Writes bytes to standard output in pieces the terminal or pipe takes. While it takes
// nothing (output stopped with ^S, a reader that stopped reading) this waits, but a
// terminating signal ends the wait: from then on only what is taken at once is written
// and the rest is dropped, so the program can end. The signals are blocked from the flag
// test until ppoll waits, so one arriving in between still wakes the wait.
void write_all(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const bool signalled = terminal::block_signals();
    pollfd p{1, POLLOUT, 0};
    const timespec at_once{0, 0};
    const int ready = ppoll(&p, 1, signalled ? &at_once : nullptr, terminal::wait_mask());
    const int wait_error = errno;
    terminal::unblock_signals();
    if (ready < 0 && wait_error == EINTR) continue;  // a signal: the flag test decides
    if (ready <= 0) return;
    const size_t piece = std::min(bytes.size() - done, kWritePiece);
    const ssize_t n = ::write(1, bytes.data() + done, piece);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;  // back to the flag test and the wait
    } else {
      return;  // output that cannot be written is dropped
    }
  }
}

long now_millis() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

// Reads a decimal number at text[*at], moving *at past it; -1 when there is no digit.
int read_number(const std::string& text, size_t* at) {
  int value = -1;
  while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9' && value < 100000) {
    value = (value < 0 ? 0 : value * 10) + (text[*at] - '0');
    ++*at;
  }
  return value;
}

// Finds the first cursor position report ESC [ row ; column R in text, cuts it out and
// returns its column.
std::optional<int> take_position_report(std::string& text) {
  for (size_t start = text.find("\x1B["); start != std::string::npos;
       start = text.find("\x1B[", start + 1)) {
    size_t at = start + 2;
    if (read_number(text, &at) < 0 || at >= text.size() || text[at] != ';') continue;
    ++at;
    const int column = read_number(text, &at);
    if (column < 0 || at >= text.size() || text[at] != 'R') continue;
    text.erase(start, at + 1 - start);
    return column;
  }
  return std::nullopt;
}

class PosixConsole : public Console {
 public:
  explicit PosixConsole(ConsoleEncoding encoding)
      : input_tty_(isatty(0) == 1),
        output_tty_(isatty(1) == 1),
        // The locale matters only for a terminal left to it; otherwise it is not looked up
        // (which reads the locale files).
        shift_jis_locale_(encoding == ConsoleEncoding::kAuto && (input_tty_ || output_tty_) &&
                          locale_is_shift_jis()),
        utf8_keys_(encoding == ConsoleEncoding::kAuto ? input_tty_ && !shift_jis_locale_
                                                      : encoding == ConsoleEncoding::kUtf8),
        utf8_screen_(encoding == ConsoleEncoding::kAuto ? output_tty_ && !shift_jis_locale_
                                                        : encoding == ConsoleEncoding::kUtf8),
        decoder_(utf8_keys_, -1) {
    terminal::install_signal_handlers();
    if (output_tty_) rows_.set_width(terminal::output_columns());
    if (input_tty_) {
      terminal::enter_raw_mode();
      decoder_ = KeyDecoder(utf8_keys_, terminal::erase_char());
    }
    if (utf8_screen_) {
      output_.emplace();
      // Only a terminal shows columns; output to a pipe is converted character for character.
      output_->set_pad_ambiguous(output_tty_ &&
                                 (terminal_is_dumb() || !terminal_shows_ambiguous_wide()));
    }
  }

  ~PosixConsole() override { restore(); }

  void write(std::string_view sjis) override {
    if (sjis.empty()) return;
    at_row_start_ = sjis.back() == '\n' || sjis.back() == '\r';
    if (output_tty_) rows_.feed(sjis);
    if (output_) {
      output_->convert(sjis, buffer_);
    } else {
      buffer_.append(sjis);
    }
    // On a terminal a line ending in CR is a progress line that the next one overwrites:
    // it is shown at once, so a long search shows how far it has come.
    const bool progress = output_tty_ && sjis.back() == '\r';
    if (buffer_.size() >= kFlushAt || progress) flush();
  }

  // What was written is shown before the program waits for a key; keys already read
  // (typed ahead, or piped in) are taken without writing out the echo of each.
  int read_key() override {
    while (next_key_ == keys_.size()) {
      keys_.clear();
      next_key_ = 0;
      flush();
      // The width is read where the program waits, so a resized window counts from the
      // next prompt on.
      if (output_tty_) rows_.set_width(terminal::output_columns());
      if (terminal::pending_signal() != 0) return kSignalled;
      if (at_end_) return kEndOfInput;
      char raw[256];
      ssize_t n = read_input(raw, sizeof raw);
      if (n == kSignalledRead) return kSignalled;
      if (n <= 0) {
        decoder_.finish(keys_);
        at_end_ = true;
        continue;
      }
      for (ssize_t i = 0; i < n; ++i) decoder_.feed(static_cast<unsigned char>(raw[i]), keys_);
    }
    return static_cast<unsigned char>(keys_[next_key_++]);
  }

  int pending_signal() override { return terminal::pending_signal(); }

  void start_row() override {
    if (output_tty_ && !at_row_start_) write("\n");
  }

  EndedLine ended_line() const override {
    if (!output_tty_) return {};
    return {rows_.ended_line_rows(), rows_.ended_line_columns()};
  }

  void restore() override {
    start_row();
    flush();
    terminal::leave_raw_mode();
  }

  [[noreturn]] void exit_process(int status) override {
    restore();
    std::exit(status);
  }

 private:
  static constexpr ssize_t kSignalledRead = -2;

  void flush() {
    if (buffer_.empty()) return;
    write_all(buffer_);
    buffer_.clear();
  }

  // Raw bytes from standard input: first those the start-up probe read ahead, then the
  // descriptor. 0 at the end of input or on an error; kSignalledRead when a terminating
  // signal arrived. The signals are blocked from the flag test until ppoll waits, so
  // one arriving in between still wakes the wait.
  ssize_t read_input(char* raw, size_t size) {
    if (!read_ahead_.empty()) {
      size_t n = std::min(size, read_ahead_.size());
      read_ahead_.copy(raw, n);
      read_ahead_.erase(0, n);
      return static_cast<ssize_t>(n);
    }
    for (;;) {
      if (terminal::block_signals()) {
        terminal::unblock_signals();
        return kSignalledRead;
      }
      pollfd p{0, POLLIN, 0};
      int ready = ppoll(&p, 1, nullptr, terminal::wait_mask());
      int wait_error = errno;
      terminal::unblock_signals();
      if (ready < 0 && wait_error != EINTR) return 0;
      if (ready < 0) continue;  // a signal: the flag test above decides
      ssize_t n = ::read(0, raw, size);
      if (n >= 0) return n;
      if (errno != EINTR && errno != EAGAIN) return 0;
    }
  }

  // Asks the terminal how wide it shows an ambiguous-width character: the cursor
  // position before and after writing one. No answer within the time counts as narrow.
  // The probe's output is erased; keys typed meanwhile are kept for read_key. A job in
  // the background does not ask: the answer would go to whoever reads the terminal.
  bool terminal_shows_ambiguous_wide() {
    if (!input_tty_ || !terminal::in_foreground()) return false;
    write_all("\x1B[6n\xE2\x96\xA0\x1B[6n");  // ESC[6n, U+25A0 (■), ESC[6n
    std::string answer;
    std::optional<int> before, after;
    const long deadline = now_millis() + kProbeMillis;
    while (!after) {
      const long left = deadline - now_millis();
      if (left <= 0 || terminal::pending_signal() != 0) break;
      pollfd p{0, POLLIN, 0};
      int ready = poll(&p, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      char raw[64];
      ssize_t n = ::read(0, raw, sizeof raw);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      answer.append(raw, static_cast<size_t>(n));
      if (!before) before = take_position_report(answer);
      if (before && !after) after = take_position_report(answer);
    }
    read_ahead_ += answer;
    if (before && after) {
      char erase[32];
      std::snprintf(erase, sizeof erase, "\x1B[%dG\x1B[K", *before);
      write_all(erase);
      return *after - *before >= 2;
    }
    write_all("\r\x1B[K");
    return false;
  }

  bool input_tty_;
  bool output_tty_;
  bool shift_jis_locale_;
  bool utf8_keys_;    // typed UTF-8 is turned into Shift-JIS
  bool utf8_screen_;  // output is turned into UTF-8
  KeyDecoder decoder_;
  std::optional<Utf8Output> output_;  // present when the terminal wants UTF-8
  std::string buffer_;                // output not yet written
  std::string keys_;                  // decoded keys not yet read
  size_t next_key_ = 0;
  std::string read_ahead_;            // raw input read during the probe
  bool at_end_ = false;
  bool at_row_start_ = true;          // the last byte written was LF or CR (or none yet)
  RowTracker rows_;                   // the cursor's row on a terminal
};

}  // namespace

std::unique_ptr<Console> make_posix_console(ConsoleEncoding encoding) {
  return std::make_unique<PosixConsole>(encoding);
}

void write_unconverted(std::string_view bytes) { write_all(bytes); }

}  // namespace veldor
