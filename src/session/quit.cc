// The quit confirmation and the program's one way out.
#include "session/quit.h"

#include <cstdlib>

#include "session/input.h"
#include "session/output.h"
#include "session/quit_texts.h"
#include "session/session.h"

namespace veldor {

void confirm_quit(Session& s) {
  put_text(s, texts::kQuitTitle);
  put_text(s, texts::kQuitAsk);
  // Return alone comes back as 'Y', so it quits; N, or the 0 of a wrong answer, falls through to
  // the caller.
  if (prompt_command(s, "YNyn", 0, ReturnMeans::kYes) == 'Y') end_program(s, 0);
  put_text(s, "\n\n");
}

void end_program(Session& s, int status) {
  // Must come before the close: once the handle is kNoHandle, flush_capture writes nothing yet
  // still clears the pending bytes.
  flush_capture(s);
  if (s.capture.handle != kNoHandle) {
    s.files.close(s.capture.handle);
    s.capture.handle = kNoHandle;
  }
  s.console.restore();
  s.console.exit_process(status);
  std::abort();  // exit_process does not return
}

void end_if_signalled(Session& s) {
  if (int sig = s.console.pending_signal(); sig != 0) end_program(s, 128 + sig);
}

}  // namespace veldor
