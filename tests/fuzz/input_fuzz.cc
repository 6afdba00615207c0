// A key stream through read_line and prompt_command: lines into an empty buffer and into
// one that already holds text (as a memo being edited), and answers under every kind of
// Return, until the keys run out.
#include <cstring>

#include "fuzz_support.h"
#include "session/input.h"

using namespace veldor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::KeyConsole console(std::string_view(reinterpret_cast<const char*>(data), size));
  Session s(console, fuzz::files());
  static const ReturnMeans kMeans[] = {ReturnMeans::kFreeText, ReturnMeans::kWrong,
                                       ReturnMeans::kNext, ReturnMeans::kGo, ReturnMeans::kYes};
  fuzz::guarded([&] {
    for (unsigned round = 0;; ++round) {
      char line[kMaxLine + 1] = {};
      if (round % 3 == 1) std::memcpy(line, "\x83\x81\x83\x82 memo", 9);  // メモ memo
      if (round % 7 == 6) std::memset(line, 'x', kMaxLine);               // a full line
      read_line(s, line);
      if (std::strlen(line) > kMaxLine) __builtin_trap();
      (void)prompt_command(s, "QMHYNGFBSWqmhyngfbsw", static_cast<uint16_t>(round * 37),
                           kMeans[round % 5]);
    }
  });
  return 0;
}
