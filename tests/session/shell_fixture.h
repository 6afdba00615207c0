// A session on a scripted console and the real file system in a fresh directory, with an
// optional capture file there; shared by the shell's tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/files.h"
#include "session/session.h"
#include "support/scripted_console.h"
#include "support/sjis.h"
#include "support/temp_dir.h"

namespace veldor::testing {

class ShellTest : public ::testing::Test {
 protected:
  ShellTest() : files_(make_posix_files()), session_(console_, *files_) {}
  ~ShellTest() override {
    if (session_.capture.handle != kNoHandle) files_->close(session_.capture.handle);
  }

  // Opens capture.txt in the temporary directory as the session's capture file.
  void open_capture() {
    s().capture_name = dir_.path() + "capture.txt";
    s().capture.handle = files_->create_exclusive(s().capture_name);
    ASSERT_NE(s().capture.handle, kNoHandle);
  }
  // The capture file's bytes after writing out what is pending.
  std::string capture() {
    flush_capture(s());
    return dir_.read("capture.txt");
  }

  Session& s() { return session_; }

  TempDir dir_;
  ScriptedConsole console_;
  std::unique_ptr<Files> files_;
  Session session_;
};

}  // namespace veldor::testing
