// Shared pieces of the fuzz targets: a console fed from the fuzz input that turns the
// program's exit into an exception, and a scratch directory of this process on which
// sessions run (the program reaches its files only by name).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/files.h"
#include "session/session.h"

namespace veldor::fuzz {

struct Exit {
  int status;
};

class KeyConsole : public Console {
 public:
  explicit KeyConsole(std::string_view keys = {}) : keys_(keys) {}
  void set_keys(std::string_view keys) {
    keys_ = keys;
    next_ = 0;
  }
  // Stops at a control byte that is none of the program's own output (its two escape
  // sequences, the echo's Backspace, HT, CR, LF): one that came from a file. For targets
  // whose keys are fixed, so that no typed control byte is echoed.
  void forbid_file_control_bytes() { check_ = true; }
  void write(std::string_view sjis) override {
    written += sjis.size();
    if (check_) check_output(sjis);
  }
  int read_key() override {
    if (next_ >= keys_.size()) return kEndOfInput;
    return static_cast<unsigned char>(keys_[next_++]);
  }
  int pending_signal() override { return 0; }
  void restore() override {}
  [[noreturn]] void exit_process(int status) override { throw Exit{status}; }

  size_t written = 0;

 private:
  static void check_output(std::string_view text);

  std::string_view keys_;
  size_t next_ = 0;
  bool check_ = false;
};

// Creates a FIFO of that name in the scratch directory (replacing any entry), or a
// symbolic link to `target`.
void make_fifo(const std::string& name);
void make_link(const std::string& name, const std::string& target);

// A directory under /tmp owned by this process, emptied of the files a target wrote.
const std::string& scratch_dir();
void write_file(const std::string& name, std::string_view bytes);
void remove_file(const std::string& name);

// The one Files of the process.
Files& files();

// Points a fresh session at the scratch directory with database db holding one data file
// (100 records) and an empty hit list. False when the hit list cannot be allocated.
[[nodiscard]] bool prepare_session(Session& s, uint8_t db);

// Runs `body`, which may end the program through the console.
template <typename Body>
void guarded(Body body) {
  try {
    body();
  } catch (const Exit&) {
  }
}

}  // namespace veldor::fuzz
