// KeyDecoder: the byte rules between what the terminal (or a pipe) sends and the key
// bytes the program reads. Fed one raw byte at a time, it
//  - turns 0x7F and the terminal's erase character into Backspace 0x08,
//  - turns LF into Return 0x0D and drops an LF right after a CR (CR LF is one Return),
//  - drops cursor and function key sequences whole: ESC [ up to and including the first
//    byte in 0x40..0x7E, and ESC O with the one byte after it; any other ESC is a key,
//  - in UTF-8 mode turns each UTF-8 character into its Shift-JIS bytes, ignoring a
//    character without a Shift-JIS form and invalid UTF-8.
#pragma once

#include <string>

namespace veldor {

class KeyDecoder {
 public:
  // erase_char: the terminal's erase character, or -1 when input is no terminal.
  KeyDecoder(bool utf8_input, int erase_char) : utf8_input_(utf8_input), erase_(erase_char) {}

  // Feeds one raw byte; appends the key bytes it completes to keys.
  void feed(unsigned char byte, std::string& keys);
  // At the end of input: appends an ESC that was waiting for the byte after it.
  void finish(std::string& keys);

 private:
  enum class State { kNormal, kEscape, kCsi, kSs3 };

  void plain(unsigned char byte, std::string& keys);
  void utf8_byte(unsigned char byte, std::string& keys);

  bool utf8_input_;
  int erase_;
  State state_ = State::kNormal;
  bool after_cr_ = false;
  std::string partial_;  // bytes of an unfinished UTF-8 character
  size_t partial_need_ = 0;
};

}  // namespace veldor
