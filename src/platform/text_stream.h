// TextStream: reads a file as text with DOS-style line ends. CR LF reads as one LF, a
// lone CR stays a CR, and the byte 0x1A ends the file. Lines are read fgets-style: at most
// n bytes, the LF counting as one of them.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "platform/files.h"

namespace veldor {

class TextStream {
 public:
  TextStream() = default;
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;

  // Reads from h (not owned) from offset 0; forgets any buffered bytes.
  void attach(Files* files, Handle h);
  void detach();
  bool attached() const { return handle_ != kNoHandle; }

  // Positions the stream at a byte offset of the file; clears the end state.
  // Returns false for a negative offset (the stream is then at its end).
  bool seek(off_t offset);

  // Reads one line of at most n bytes into dest (which holds n + 1), LF included when it
  // fits, zero-terminated. Returns the number of bytes stored; 0 only at the end of file
  // (or after 0x1A), which also sets the end state.
  size_t read_line(char* dest, size_t n);

  // As read_line, but a full piece ends on a character boundary (counted from the piece's
  // first byte): when its last byte would be the first byte of a double-byte Shift-JIS
  // character, that byte stays in the stream and begins the next piece. A piece whose
  // characters end at byte n anyway, or that ends in a line end, reads as read_line reads it.
  size_t read_piece(char* dest, size_t n);

  bool at_end() const { return at_end_; }
  void clear_end() { at_end_ = false; }

 private:
  int next_byte();  // -1 at the end of the file or at 0x1A
  bool fill();

  Files* files_ = nullptr;
  Handle handle_ = kNoHandle;
  off_t file_offset_ = 0;  // file offset of buffer_[0]
  size_t begin_ = 0;       // next unread byte in buffer_
  size_t end_ = 0;         // bytes held in buffer_
  bool at_end_ = false;
  bool hit_eof_ = false;   // 0x1A or end of file seen in the raw bytes
  char buffer_[4096];
};

}  // namespace veldor
