// Utf8Output: turns the program's Shift-JIS output into UTF-8 for a UTF-8 terminal.
// Conversion state lives across calls, so a lead byte written alone (as the echo of a
// typed key is) joins the trail byte of the next call. Bytes below 0x80 (escape
// sequences, CR, LF, BS) pass unchanged; half-width katakana become U+FF61..U+FF9F; a
// byte or pair without a character becomes U+FFFD.
//
// The screens count one column per Shift-JIS byte. A character of East Asian Ambiguous
// width is two bytes but one column on a terminal that shows it narrow; with padding on,
// a space follows each such character so the layout keeps its columns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace veldor {

// True when the double-byte code lead:trail is a character of ambiguous width.
[[nodiscard]] bool is_ambiguous_width(unsigned lead, unsigned trail);

class Utf8Output {
 public:
  explicit Utf8Output(bool pad_ambiguous = false);

  void set_pad_ambiguous(bool pad) { pad_ambiguous_ = pad; }

  // Appends the UTF-8 form of sjis to out.
  void convert(std::string_view sjis, std::string& out);
  // Ends a text: a lead byte that ended the last call, with no call to join its trail
  // byte, becomes U+FFFD.
  void finish(std::string& out);

 private:
  void put_pair(unsigned lead, unsigned trail, std::string& out);

  int pending_lead_ = -1;        // a lead byte that ended the previous call
  bool pad_ambiguous_;
};

}  // namespace veldor
