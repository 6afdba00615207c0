// LineReader: the lines of a file read in large pieces, each line given where it lies in
// the reader's buffer rather than copied out. The line rules are TextStream's: CR LF or
// LF ends a line, a lone CR is a byte of it, and the byte 0x1A ends the file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace veldor {

class LineReader {
 public:
  static constexpr std::size_t kPiece = 64 * 1024;

  // `piece`: bytes read with one call (tests use small ones).
  explicit LineReader(std::size_t piece = kPiece) : capacity_(piece) {}
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Reads from h (not owned) from offset 0.
  void attach(Files* files, Handle h);

  // The next line without its line end: its first `keep` bytes (the rest of a longer
  // line is passed over), zero-terminated, valid until the next call. At the end of the
  // file (or after 0x1A) an empty line. The same bytes as TextStream::read_line(dest,
  // keep) gives for the line, less its LF, with read_line called again to its end.
  // REQUIRES: attached; keep < piece.
  std::string_view next_line(std::size_t keep);

 private:
  // Moves the unread bytes to the front and reads behind them; false when nothing more
  // comes (the end of the file, or a read error, which ends the file as well).
  bool fill();
  // The line [p, p + length) cut to `keep` bytes and zero-terminated in place.
  static std::string_view kept(char* p, std::size_t length, std::size_t keep);

  Files* files_ = nullptr;
  Handle handle_ = kNoHandle;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;  // capacity_ bytes and one for a terminator
  std::size_t begin_ = 0;           // next unread byte
  std::size_t end_ = 0;             // bytes held
  std::size_t mark_ = 0;            // the first 0x1A held, or end_ when none is
  off_t next_offset_ = 0;           // file offset of the next read
  bool no_more_ = false;            // the file has given all it has
  bool ended_ = false;              // every line has been read
  std::string long_line_;           // the kept part of a line longer than the buffer holds
};

}  // namespace veldor
