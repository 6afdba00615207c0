// Console output and the capture file.
#include "session/output.h"

#include <cstdio>
#include <cstring>

#include "session/output_texts.h"
#include "session/quit.h"
#include "session/session.h"

namespace veldor {
namespace {

struct HelpLine {
  char letter;
  const char* line;
};

constexpr HelpLine kHelpLines[] = {
    {'M', texts::kHelpM}, {'S', texts::kHelpS}, {'F', texts::kHelpF}, {'G', texts::kHelpG},
    {'U', texts::kHelpU}, {'H', texts::kHelpH}, {'N', texts::kHelpN}, {'R', texts::kHelpR},
    {'C', texts::kHelpC}, {'W', texts::kHelpW}, {'Q', texts::kHelpQ},
};

// Pending capture bytes beyond which put_text writes them out without waiting for a key,
// so long unattended output (a big result list) does not pile up in memory.
constexpr size_t kCaptureFlushSize = 64 * 1024;

}  // namespace

void put_text(Session& s, std::string_view text) {
  // The capture copy is taken first: a signal noticed by the screen write below ends the
  // program, and what reached put_text must still be in the file.
  if (s.capture.handle != kNoHandle) {
    std::string& pending = s.capture.pending;
    for (char c : text) {
      if (c == '\n') pending.push_back('\r');
      pending.push_back(c);
    }
    if (pending.size() >= kCaptureFlushSize) flush_capture(s);
  }
  put_screen(s, text);
}

void put_screen(Session& s, std::string_view text) {
  s.console.write(text);
  // Long-running work (searches, index builds) writes progress without reading keys;
  // this is where a terminating signal is acted on promptly.
  end_if_signalled(s);
}

void start_row(Session& s) {
  s.console.start_row();
  end_if_signalled(s);
}

namespace {

bool is_control_byte(unsigned char c) {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
}

}  // namespace

std::string printable_file_text(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (is_control_byte(static_cast<unsigned char>(c))) c = '?';
  }
  return out;
}

void put_file_text(Session& s, std::string_view text) {
  for (char c : text) {
    if (is_control_byte(static_cast<unsigned char>(c))) {
      put_text(s, printable_file_text(text));
      return;
    }
  }
  put_text(s, text);
}

void clear_screen(Session& s) {
  put_text(s, "\n\n");
  put_screen(s, "\x1b[2J");
}

void show_help(Session& s, const char* letters) {
  std::string out = texts::kHelpHeader;
  for (const char* p = letters; *p != '\0'; ++p) {
    for (const HelpLine& h : kHelpLines) {
      if (h.letter == *p) out += h.line;
    }
  }
  out += texts::kHelpFooter;
  put_screen(s, out);
}

void flush_capture(Session& s) {
  std::string& pending = s.capture.pending;
  size_t done = 0;
  while (s.capture.handle != kNoHandle && done < pending.size()) {
    const IoResult r =
        s.files.write(s.capture.handle, pending.data() + done, pending.size() - done);
    if (r.bytes <= 0) break;  // a full disk: the rest is dropped
    done += static_cast<size_t>(r.bytes);
  }
  pending.clear();
}

}  // namespace veldor
