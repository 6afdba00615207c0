// LineReader over a Files handle, read in pieces of `capacity_` bytes through read_at.
#include "platform/line_reader.h"

#include <cstring>

namespace veldor {

void LineReader::attach(Files* files, Handle h) {
  files_ = files;
  handle_ = h;
  if (!buffer_) buffer_.reset(new char[capacity_ + 1]);
  begin_ = end_ = mark_ = 0;
  next_offset_ = 0;
  no_more_ = false;
  ended_ = false;
}

bool LineReader::fill() {
  if (no_more_) return false;
  char* const buffer = buffer_.get();
  std::memmove(buffer, buffer + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  const IoResult r = files_->read_at(handle_, buffer + end_, capacity_ - end_, next_offset_);
  if (r.bytes <= 0) {
    no_more_ = true;
    mark_ = end_;
    return false;
  }
  end_ += static_cast<std::size_t>(r.bytes);
  next_offset_ += r.bytes;
  // Looked for once a piece, not once a line.
  const auto* mark = static_cast<const char*>(std::memchr(buffer, 0x1A, end_));
  mark_ = mark != nullptr ? static_cast<std::size_t>(mark - buffer) : end_;
  return true;
}

std::string_view LineReader::kept(char* p, std::size_t length, std::size_t keep) {
  if (length > keep) length = keep;
  p[length] = '\0';
  return {p, length};
}

std::string_view LineReader::next_line(std::size_t keep) {
  for (;;) {
    if (ended_) return {"", 0};
    char* const p = buffer_.get() + begin_;
    const std::size_t held = end_ - begin_;
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', held));
    const std::size_t span = lf != nullptr ? static_cast<std::size_t>(lf - p) : held;
    if (mark_ - begin_ < span) {
      ended_ = true;  // the line before the mark is the last, its CR a byte of it
      return kept(p, mark_ - begin_, keep);
    }
    if (lf != nullptr) {
      begin_ += span + 1;
      const std::size_t length = span > 0 && p[span - 1] == '\r' ? span - 1 : span;
      return kept(p, length, keep);
    }
    if (no_more_) {  // the last line, without a line end (a CR at its end is its own)
      ended_ = true;
      begin_ = end_;
      return kept(p, held, keep);
    }
    if (held > keep) {
      // Longer than kept whatever follows: keep the first bytes, pass over the rest to
      // the line end, a 0x1A or the end of the file.
      long_line_.assign(p, keep);
      for (;;) {
        char* const q = buffer_.get() + begin_;
        const std::size_t n = end_ - begin_;
        const auto* end_of_line = static_cast<const char*>(std::memchr(q, '\n', n));
        const std::size_t to = end_of_line != nullptr ? static_cast<std::size_t>(end_of_line - q) : n;
        if (std::memchr(q, 0x1A, to) != nullptr) {
          ended_ = true;
          break;
        }
        if (end_of_line != nullptr) {
          begin_ += to + 1;
          break;
        }
        begin_ = end_;
        if (!fill()) {
          ended_ = true;
          break;
        }
      }
      return {long_line_.c_str(), long_line_.size()};
    }
    if (!fill()) continue;  // no_more_ now tells the line is the last
  }
}

}  // namespace veldor
