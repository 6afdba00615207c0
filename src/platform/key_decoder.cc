#include "platform/key_decoder.h"

#include "platform/encoding.h"

namespace veldor {

void KeyDecoder::feed(unsigned char byte, std::string& keys) {
  switch (state_) {
    case State::kEscape:
      state_ = State::kNormal;
      if (byte == '[') {
        state_ = State::kCsi;
        return;
      }
      if (byte == 'O') {
        state_ = State::kSs3;
        return;
      }
      keys += '\x1B';  // an ordinary ESC; the byte after it is read as usual
      break;
    case State::kCsi:
      if (byte >= 0x40 && byte <= 0x7E) state_ = State::kNormal;
      return;
    case State::kSs3:
      state_ = State::kNormal;
      return;
    case State::kNormal:
      break;
  }
  if (byte == 0x1B) {
    partial_.clear();  // a cut-off UTF-8 character is invalid
    after_cr_ = false;
    state_ = State::kEscape;
    return;
  }
  if (utf8_input_ && (byte >= 0x80 || !partial_.empty())) {
    utf8_byte(byte, keys);
    return;
  }
  plain(byte, keys);
}

void KeyDecoder::plain(unsigned char byte, std::string& keys) {
  const bool was_cr = after_cr_;
  after_cr_ = byte == '\r';
  if (byte == 0x7F || (erase_ >= 0 && byte == erase_)) {
    keys += '\x08';
  } else if (byte == '\n') {
    if (!was_cr) keys += '\r';
  } else {
    keys += static_cast<char>(byte);
  }
}

void KeyDecoder::utf8_byte(unsigned char byte, std::string& keys) {
  after_cr_ = false;
  const bool continuation = (byte & 0xC0) == 0x80;
  if (!partial_.empty() && !continuation) {
    partial_.clear();  // the character was cut short: ignore it, then take this byte
    if (byte < 0x80) {
      plain(byte, keys);
      return;
    }
  }
  if (partial_.empty()) {
    if (byte >= 0xC2 && byte <= 0xDF) {
      partial_need_ = 2;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      partial_need_ = 3;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      partial_need_ = 4;
    } else {
      return;  // a stray continuation byte or a byte that never starts a character
    }
  }
  partial_ += static_cast<char>(byte);
  if (partial_.size() < partial_need_) return;
  std::string sjis;
  if (utf8_to_sjis(partial_, sjis)) keys += sjis;  // no Shift-JIS form: ignored
  partial_.clear();
}

void KeyDecoder::finish(std::string& keys) {
  if (state_ == State::kEscape) keys += '\x1B';
  state_ = State::kNormal;
  partial_.clear();
}

}  // namespace veldor
