// Files on POSIX descriptors. Every descriptor lands above 2 (so no file ever becomes
// standard input, output or error), every call is retried on EINTR, and names are looked
// up without regard to letter case.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/files.h"
#include "platform/name_match.h"

namespace veldor {
namespace {

// open() that never returns 0, 1 or 2: a low descriptor is moved above 2.
Handle open_high(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 || fd > 2) return fd;
  int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  int saved = errno;
  ::close(fd);
  errno = saved;
  return high;
}

std::string dir_or_dot(const std::string& dir) { return dir.empty() ? std::string(".") : dir; }

bool is_regular(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Calls write_once(bytes, count, bytes done so far) until every byte is out or a call
// fails; a call that writes nothing counts as a full disk.
template <typename WriteOnce>
IoResult write_all(const void* buffer, size_t size, WriteOnce write_once) {
  IoResult r;
  const char* p = static_cast<const char*>(buffer);
  while (static_cast<size_t>(r.bytes) < size) {
    const ssize_t n = write_once(p + r.bytes, size - r.bytes, static_cast<off_t>(r.bytes));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      r.error = n < 0 ? errno : ENOSPC;
      break;
    }
    r.bytes += n;
  }
  return r;
}

class PosixFiles : public Files {
 public:
  // Through the listing kept for the case-blind look-ups: the start-up's count of the
  // data files then serves the first look-ups too.
  std::vector<std::string> list_dir(const std::string& dir) override { return listing(dir); }

  std::vector<std::string> read_dir(const std::string& dir) {
    std::vector<std::string> names;
    Handle fd = open_high(dir_or_dot(dir), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return names;
    DIR* d = fdopendir(fd);
    if (d == nullptr) {
      ::close(fd);
      return names;
    }
    while (const dirent* entry = readdir(d)) {
      std::string name = entry->d_name;
      if (name.empty() || name[0] == '.') continue;
      // d_type saves a stat for plain entries; links and unknown types are followed.
      if (entry->d_type == DT_REG ||
          ((entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) && is_regular(dir + name))) {
        names.push_back(std::move(name));
      }
    }
    closedir(d);
    return names;
  }

  std::string resolve(const std::string& dir, const std::string& name) override {
    std::optional<std::string> found = find(dir, name);
    return found ? dir + *found : dir + name;
  }

  bool regular_exists(const std::string& dir, const std::string& name) override {
    return find(dir, name).has_value();
  }

  std::optional<std::string> find_regular(const std::string& dir,
                                          const std::string& name) override {
    std::optional<std::string> found = find(dir, name);
    if (found) *found = dir + *found;
    return found;
  }

  bool entry_exists(const std::string& path) override {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
  }

  Handle open_read(const std::string& path) override { return open_high(path, O_RDONLY); }
  Handle open_read_write(const std::string& path) override {
    return open_high(path, O_RDWR | O_CREAT, 0666);
  }
  Handle create_exclusive(const std::string& path) override {
    return open_high(path, O_RDWR | O_CREAT | O_EXCL, 0666);
  }

  IoResult read_at(Handle h, void* buffer, size_t size, off_t offset) override {
    IoResult r;
    char* p = static_cast<char*>(buffer);
    while (static_cast<size_t>(r.bytes) < size) {
      ssize_t n = ::pread(h, p + r.bytes, size - r.bytes, offset + r.bytes);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        r.error = errno;
        break;
      }
      if (n == 0) break;  // end of file
      r.bytes += n;
    }
    return r;
  }

  IoResult write_at(Handle h, const void* buffer, size_t size, off_t offset) override {
    return write_all(buffer, size, [&](const char* p, size_t n, off_t done) {
      return ::pwrite(h, p, n, offset + done);
    });
  }

  IoResult write(Handle h, const void* buffer, size_t size) override {
    return write_all(buffer, size,
                     [&](const char* p, size_t n, off_t) { return ::write(h, p, n); });
  }

  off_t size(Handle h) override {
    struct stat st;
    if (::fstat(h, &st) != 0) return -1;
    return st.st_size;
  }

  int sync(Handle h) override {
    while (::fsync(h) != 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }

  int lock_exclusive(Handle h) override {
    while (::flock(h, LOCK_EX) != 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }

  int unlock(Handle h) override {
    while (::flock(h, LOCK_UN) != 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }

  // Not retried on EINTR: on Linux the descriptor is gone either way.
  void close(Handle h) override {
    if (h > 2) ::close(h);
  }

  int rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }

  int sync_dir(const std::string& dir) override {
    Handle fd = open_high(dir_or_dot(dir), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return errno;
    int result = sync(fd);
    ::close(fd);
    return result;
  }

  int remove(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
  }

 private:
  // The stored name of the regular file `name` in dir, matched case-blind.
  std::optional<std::string> find(const std::string& dir, const std::string& name) {
    if (is_regular(dir + name)) return name;
    std::optional<std::string> chosen = choose_case_blind(listing(dir), name);
    if (chosen && !is_regular(dir + *chosen)) {
      listing_.valid = false;  // the entry changed behind the cached listing
      chosen = choose_case_blind(listing(dir), name);
    }
    return chosen;
  }

  // The directory's regular files, listed again only when the directory has changed. A
  // walk over the hundred possible data file numbers asks for many names that are not
  // there; without the cache each such question would read the whole directory.
  const std::vector<std::string>& listing(const std::string& dir) {
    struct stat st;
    if (::stat(dir_or_dot(dir).c_str(), &st) != 0) {
      listing_.valid = false;
      listing_.names.clear();
      return listing_.names;
    }
    if (listing_.valid && listing_.dir == dir && listing_.device == st.st_dev &&
        listing_.inode == st.st_ino && listing_.mtime.tv_sec == st.st_mtim.tv_sec &&
        listing_.mtime.tv_nsec == st.st_mtim.tv_nsec) {
      return listing_.names;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    listing_.names = read_dir(dir);
    listing_.dir = dir;
    listing_.device = st.st_dev;
    listing_.inode = st.st_ino;
    listing_.mtime = st.st_mtim;
    // File times tick coarsely: a directory changed within the last two seconds could
    // change again without its time moving, so such a listing is not kept.
    listing_.valid = st.st_mtim.tv_sec + 2 < now.tv_sec;
    return listing_.names;
  }

  struct Listing {
    bool valid = false;
    std::string dir;
    dev_t device = 0;
    ino_t inode = 0;
    timespec mtime{};
    std::vector<std::string> names;
  };
  Listing listing_;
};

}  // namespace

std::unique_ptr<Files> make_posix_files() { return std::make_unique<PosixFiles>(); }

}  // namespace veldor
