#include "fuzz_support.h"

#include <fcntl.h>
#include <stdlib.h>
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
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

}  // namespace

const std::string& scratch_dir() {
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
