// A console for tests: keys come from a script, screen output is collected, and the
// program's exit becomes a ProgramExit exception the test can catch.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace veldor::testing {

struct ProgramExit {
  int status;
};

class ScriptedConsole : public Console {
 public:
  explicit ScriptedConsole(std::string keys = {}) : keys_(std::move(keys)) {}

  void write(std::string_view sjis) override { screen.append(sjis); }
  int read_key() override {
    ++reads;
    if (next_ >= keys_.size()) return kEndOfInput;
    return static_cast<unsigned char>(keys_[next_++]);
  }
  int pending_signal() override { return 0; }
  EndedLine ended_line() const override { return ended; }
  void restore() override { ++restores; }
  [[noreturn]] void exit_process(int status) override { throw ProgramExit{status}; }

  void add_keys(std::string_view keys) { keys_.append(keys); }
  size_t keys_left() const { return keys_.size() - next_; }

  std::string screen;  // everything written, Shift-JIS
  int reads = 0;
  int restores = 0;
  EndedLine ended;  // what ended_line tells: a pipe unless a test makes it a terminal

 private:
  std::string keys_;
  size_t next_ = 0;
};

}  // namespace veldor::testing
