// TextStream over a Files handle with its own 4096-byte buffer. The raw bytes are
// read through read_at, so the handle's own position is never moved.
#include "platform/text_stream.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/sjis_bytes.h"

namespace veldor {

void TextStream::attach(Files* files, Handle h) {
  files_ = files;
  handle_ = h;
  file_offset_ = 0;
  begin_ = end_ = 0;
  at_end_ = false;
  hit_eof_ = false;
}

void TextStream::detach() { attach(nullptr, kNoHandle); }

bool TextStream::seek(off_t offset) {
  at_end_ = false;
  hit_eof_ = false;
  if (offset < 0) {
    at_end_ = true;
    hit_eof_ = true;
    return false;
  }
  // Inside the bytes held: only move within the buffer.
  if (offset >= file_offset_ && offset <= file_offset_ + static_cast<off_t>(end_)) {
    begin_ = static_cast<size_t>(offset - file_offset_);
    return true;
  }
  file_offset_ = offset;
  begin_ = end_ = 0;
  return true;
}

bool TextStream::fill() {
  file_offset_ += static_cast<off_t>(end_);
  begin_ = end_ = 0;
  if (files_ == nullptr || handle_ == kNoHandle) return false;
  IoResult r = files_->read_at(handle_, buffer_, sizeof buffer_, file_offset_);
  if (r.bytes <= 0) return false;  // end of file or a read error: both end the stream
  end_ = static_cast<size_t>(r.bytes);
  return true;
}

int TextStream::next_byte() {
  if (hit_eof_) return -1;
  if (begin_ == end_ && !fill()) {
    hit_eof_ = true;
    return -1;
  }
  unsigned char c = static_cast<unsigned char>(buffer_[begin_]);
  if (c == 0x1A) {  // end-of-file mark; the stream stays ended until the next seek
    hit_eof_ = true;
    return -1;
  }
  ++begin_;
  if (c != '\r') return c;
  // CR LF reads as LF; the LF may sit in the next buffer load.
  if (begin_ == end_ && !fill()) return '\r';  // the end shows again on the next read
  if (buffer_[begin_] == '\n') {
    ++begin_;
    return '\n';
  }
  return '\r';
}

namespace {

// The bytes a run of plain bytes ends at: CR, LF and the end-of-file mark.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> special{};
  special['\r'] = special['\n'] = special[0x1A] = true;
  return special;
}();

}  // namespace

size_t TextStream::read_line(char* dest, size_t n) {
  size_t count = 0;
  while (count < n) {
    // The plain bytes held in the buffer, up to a CR, LF or end-of-file mark, are
    // copied at once; those three go through next_byte.
    if (!hit_eof_ && begin_ < end_) {
      const size_t limit = std::min(end_ - begin_, n - count);
      const auto* run = reinterpret_cast<const unsigned char*>(buffer_ + begin_);
      size_t k = 0;
      while (k < limit && !kSpecial[run[k]]) ++k;
      std::memcpy(dest + count, run, k);
      count += k;
      begin_ += k;
      if (count == n) break;
    }
    int c = next_byte();
    if (c < 0) break;
    dest[count++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  dest[count] = '\0';
  if (count == 0 && n > 0) at_end_ = true;
  return count;
}

size_t TextStream::read_piece(char* dest, size_t n) {
  const size_t count = read_line(dest, n);
  if (count < n || n < 2) return count;
  size_t at = 0;  // start of the character that holds the piece's last byte
  while (at + 1 < count) {
    at += is_sjis_lead(static_cast<unsigned char>(dest[at])) ? 2 : 1;
  }
  if (at != count - 1 || !is_sjis_lead(static_cast<unsigned char>(dest[at]))) return count;
  // The byte was the last one taken from the buffer, as a plain byte (never part of a
  // CR LF), so stepping back one byte puts it back.
  --begin_;
  dest[count - 1] = '\0';
  return count - 1;
}

}  // namespace veldor
