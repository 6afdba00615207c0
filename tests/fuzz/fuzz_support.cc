/*
 * Gives the fuzz targets a scratch directory with helpers that fill it, a session set up on it,
 * and the check of console output. Setup that fails aborts with a message, since a target could
 * not run meaningfully without its files.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace veldor::fuzz {
namespace {

struct Scratch {
  Scratch() {
    char pattern[] = "/tmp/veldor-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      perror("mkdtemp");
      abort();
    }
    path = std::string(pattern) + "/";
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

}  // namespace

const std::string& scratch_dir() {
  // Created at the first call and removed at normal exit; after abort() or a trap the directory
  // stays.
  static Scratch scratch;
  return scratch.path;
}

void write_file(const std::string& name, std::string_view bytes) {
  const std::string path = scratch_dir() + name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    perror(path.c_str());
    abort();
  }
  size_t done = 0;
  // write() may take only part of the bytes, so the loop goes on from where it stopped.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      perror(path.c_str());
      abort();
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

void remove_file(const std::string& name) { ::unlink((scratch_dir() + name).c_str()); }

void make_fifo(const std::string& name) {
  // mkfifo fails if the name exists, for instance from an earlier input.
  remove_file(name);
  if (::mkfifo((scratch_dir() + name).c_str(), 0644) != 0) {
    perror("mkfifo");
    abort();
  }
}

void make_link(const std::string& name, const std::string& target) {
  remove_file(name);
  if (::symlink(target.c_str(), (scratch_dir() + name).c_str()) != 0) {
    perror("symlink");
    abort();
  }
}

void KeyConsole::check_output(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0x1B) {
      const std::string_view rest = text.substr(i);
      // A sequence has to arrive whole in one write. Only the ESC is skipped; the bytes behind it
      // are printable and pass.
      if (rest.substr(0, 4) == "\x1b[2J" || rest.substr(0, 3) == "\x1b[A") continue;
      __builtin_trap();
    }
    // Testing single bytes is enough for Shift-JIS: the second byte of a character is 0x40 or
    // above and not 0x7F.
    if ((c < 0x20 && c != '\b' && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) {
      __builtin_trap();
    }
  }
}

Files& files() {
  static std::unique_ptr<Files> posix = make_posix_files();
  return *posix;
}

bool prepare_session(Session& s, uint8_t db) {
  s.data_dir = scratch_dir();
  s.database_id = db;
  s.record_count[db] = 100;
  s.largest_count = 100;
  if (!s.hits.allocate(s.largest_count)) return false;
  clear_hits(s.hits, s.largest_count);
  return true;
}

}  // namespace veldor::fuzz
