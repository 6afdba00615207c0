// Keyboard input: key reads that honour end of input and signals, line editing that
// knows double-byte characters, and the command prompt.
#include "session/input.h"

#include <cstring>

#include "session/input_texts.h"
#include "text/narrow.h"
#include "session/output.h"
#include "session/quit.h"
#include "session/session.h"
#include "text/decimal.h"
#include "platform/sjis_bytes.h"

namespace veldor {
namespace {

enum class ByteKind : uint8_t { kSingle, kFirst, kSecond };

constexpr int kBackspace = 0x08;
constexpr int kReturn = 0x0D;

// Kind of the next byte given the kind of the one before it.
ByteKind kind_after(ByteKind previous, unsigned char c) {
  if (previous == ByteKind::kFirst) return ByteKind::kSecond;
  return is_sjis_lead(c) ? ByteKind::kFirst : ByteKind::kSingle;
}

uint8_t fold_letter(uint8_t c) { return (c >= 0x61 && c <= 0x7F) ? c - 0x20 : c; }

}  // namespace

int read_key(Session& s) {
  flush_capture(s);
  end_if_signalled(s);
  int key = s.console.read_key();
  if (key == Console::kEndOfInput) end_program(s, 0);
  if (key == Console::kSignalled) end_program(s, 128 + s.console.pending_signal());
  return key;
}

void wait_for_key(Session& s) {
  if (is_sjis_lead(static_cast<unsigned char>(read_key(s)))) (void)read_key(s);
}

void read_line(Session& s, char* buffer) {
  size_t length = std::strlen(buffer);
  // Text already in the line (a memo from the memo file) is shown with its control bytes
  // as "?"; the bytes themselves stay as they are.
  if (length >= kMaxLine) {
    // A full line (a memo of 58 bytes) is shown and left as it is.
    put_screen(s, printable_file_text(std::string_view(buffer, length)));
    return;
  }
  ByteKind kinds[kMaxLine];
  ByteKind previous = ByteKind::kSingle;
  for (size_t i = 0; i < length; ++i) {
    kinds[i] = kind_after(previous, static_cast<unsigned char>(buffer[i]));
    previous = kinds[i];
  }
  if (length > 0) put_screen(s, printable_file_text(std::string_view(buffer, length)));

  int pushed_back = -1;  // a key read ahead that still has to be acted on
  while (length < kMaxLine) {
    int key = pushed_back >= 0 ? pushed_back : read_key(s);
    pushed_back = -1;
    if (key == kBackspace) {
      if (length == 0) continue;
      if (kinds[length - 1] == ByteKind::kSecond) {
        --length;
        put_screen(s, "\b");
      }
      --length;
      put_screen(s, "\b  \b\b");
      continue;
    }
    if (key == kReturn) {
      buffer[length] = '\0';
      put_text(s, "\n");
      return;
    }
    unsigned char c = static_cast<unsigned char>(key);
    // Any other control byte (a lone ESC among them) is no part of a line: neither stored
    // nor echoed, so no typed byte reaches the terminal as a command when a screen shows
    // the answer again, nor the capture file.
    if (c < 0x20) continue;
    ByteKind kind = kind_after(length > 0 ? kinds[length - 1] : ByteKind::kSingle, c);
    if (kind == ByteKind::kFirst && length == kMaxLine - 1) {
      // The character would not fit whole: refuse it, its second byte included. A key
      // that cannot be a second byte is acted on as a key of its own.
      int next = read_key(s);
      if (!is_sjis_trail(static_cast<unsigned char>(next))) pushed_back = next;
      continue;
    }
    buffer[length] = static_cast<char>(c);
    kinds[length] = kind;
    ++length;
    put_screen(s, std::string_view(buffer + length - 1, 1));
  }
  buffer[kMaxLine] = '\0';
}

uint8_t prompt_command(Session& s, const char* letters, uint16_t max_number,
                       ReturnMeans return_means) {
  InputState& in = s.input;
  in.input_line[0] = '\0';
  read_line(s, in.input_line);
  narrow_for_display(in.normalised_answer, in.input_line);

  in.last_command = static_cast<uint8_t>(in.normalised_answer[0]);
  if (in.last_command == 0) {
    switch (return_means) {
      case ReturnMeans::kNext: in.last_command = 'N'; break;
      case ReturnMeans::kGo: in.last_command = 'G'; break;
      case ReturnMeans::kYes: in.last_command = 'Y'; break;
      default: in.last_command = 0xFF; break;
    }
  }
  in.last_number = leading_number(in.normalised_answer);

  if (in.last_number != 0 && in.last_number <= max_number) return 0;
  if (std::memchr(letters, in.last_command, std::strlen(letters)) != nullptr) {
    in.last_command = fold_letter(in.last_command);
    return in.last_command;
  }
  if (return_means != ReturnMeans::kFreeText) {
    put_text(s, texts::kWrongAnswer);
    in.last_command = 0;
    in.normalised_answer[0] = '\0';
    return 0;
  }
  in.last_command = fold_letter(in.last_command);
  return in.last_command;
}

}  // namespace veldor
