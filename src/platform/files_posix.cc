// Files on POSIX descriptors. Every descriptor lands above 2 (so no file ever becomes
// standard input, output or error), no open waits (FIFOs and devices are opened without
// blocking and refused), a call interrupted by a signal is retried only while no
// terminating signal is pending, and names are looked up without regard to letter case.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <optional>
#include <string_view>

#include "platform/files.h"
#include "platform/name_match.h"
#include "platform/terminal_posix.h"

namespace veldor {
namespace {

// True when an interrupted call may be made again: no terminating signal waits to be
// acted on.
bool retry_after(int error) { return error == EINTR && terminal::pending_signal() == 0; }

// open() that never returns 0, 1 or 2: a low descriptor is moved above 2.
Handle open_high(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && retry_after(errno));
  if (fd < 0 || fd > 2) return fd;
  int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  int saved = errno;
  ::close(fd);
  errno = saved;
  return high;
}

// Opens a file that a look-up has just shown to be a regular one. O_NONBLOCK keeps the
// open of something that takes its place meanwhile (a FIFO, or a device that waits for a
// carrier) from waiting, and the descriptor is refused after all when it is no regular
// file. The flag is cleared again (of the flags F_SETFL sets, the open asks for no other),
// since some file systems would let a read fail rather than wait. *size gets the size.
Handle open_checked(const std::string& path, int flags, off_t* size = nullptr) {
  const Handle fd = open_high(path, flags | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return kNoHandle;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = ENXIO;
    return kNoHandle;
  }
  (void)fcntl(fd, F_SETFL, 0);
  if (size != nullptr) *size = st.st_size;
  return fd;
}

// Opens a file that must be a regular one. What the name shows to be something else is
// refused before it is opened, so no device is ever opened.
Handle open_regular(const std::string& path, int flags) {
  struct stat st;
  const bool follow = (flags & O_NOFOLLOW) == 0;
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) == 0 &&
      !S_ISREG(st.st_mode)) {
    errno = S_ISLNK(st.st_mode) ? ELOOP : ENXIO;
    return kNoHandle;
  }
  return open_checked(path, flags);
}

// Sleeps for a moment; a signal ends the sleep early.
void pause_millis(long millis) {
  const timespec t{millis / 1000, (millis % 1000) * 1000000L};
  (void)nanosleep(&t, nullptr);
}

std::string dir_or_dot(const std::string& dir) { return dir.empty() ? std::string(".") : dir; }

FileIdentity identity_from(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), st.st_size,
          st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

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
    if (n < 0 && retry_after(errno)) continue;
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
  const std::vector<std::string>& list_dir(const std::string& dir) override {
    return listing(dir).names;
  }

  int list_all(const std::string& dir, std::vector<std::string>& names) override {
    names.clear();
    const Handle fd = open_high(dir_or_dot(dir), O_RDONLY | O_DIRECTORY | O_NONBLOCK);
    if (fd < 0) return errno;
    DIR* d = fdopendir(fd);
    if (d == nullptr) {
      const int error = errno;
      ::close(fd);
      return error;
    }
    errno = 0;
    while (const dirent* entry = readdir(d)) {
      const std::string_view name = entry->d_name;
      // As in read_dir: d_type saves a stat for plain entries; links and unknown types
      // are followed.
      const bool regular = entry->d_type == DT_REG ||
                           ((entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) &&
                            is_regular(dir + entry->d_name));
      if (name != "." && name != ".." && regular) names.emplace_back(name);
      errno = 0;
    }
    const int error = errno;
    closedir(d);
    return error;
  }

  // `size` is the directory's size by stat: room for about as many names is reserved, so
  // that a large directory's names are not moved as the list grows (a hint only).
  std::vector<std::string> read_dir(const std::string& dir, off_t size = 0) {
    std::vector<std::string> names;
    constexpr off_t kBytesPerName = 24, kMostReserved = 8192;
    names.reserve(static_cast<std::size_t>(std::clamp<off_t>(size / kBytesPerName, 0, kMostReserved)));
    Handle fd = open_high(dir_or_dot(dir), O_RDONLY | O_DIRECTORY | O_NONBLOCK);
    if (fd < 0) return names;
    DIR* d = fdopendir(fd);
    if (d == nullptr) {
      const int error = errno;
      ::close(fd);
      if (error == ENOMEM) throw std::bad_alloc();  // ends the program, as new would
      return names;
    }
    while (const dirent* entry = readdir(d)) {
      const char* name = entry->d_name;
      if (name[0] == '\0' || name[0] == '.') continue;
      // d_type saves a stat for plain entries; links and unknown types are followed.
      if (entry->d_type == DT_REG ||
          ((entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) && is_regular(dir + name))) {
        names.emplace_back(name);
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

  bool entry_exists(const std::string& path) override {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
  }

  bool same_directory(const std::string& a, const std::string& b) override {
    struct stat sa, sb;
    return ::stat(dir_or_dot(a).c_str(), &sa) == 0 && ::stat(dir_or_dot(b).c_str(), &sb) == 0 &&
           S_ISDIR(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }

  Handle open_read(const std::string& path) override { return open_regular(path, O_RDONLY); }
  OpenedFile open_found(const std::string& dir, const std::string& name) override {
    OpenedFile f;
    // The name as given is opened straight away: it is the usual case, and the open's own
    // check refuses what is no regular file, so no look-up has to come before it.
    f.handle = open_checked(dir + name, O_RDONLY, &f.size);
    if (f.handle != kNoHandle) {
      f.found = true;
      return f;
    }
    const std::optional<std::string> found = choose_listed(dir, name);  // stats its choice
    if (!found) return f;
    f.found = true;
    f.handle = open_checked(dir + *found, O_RDONLY, &f.size);
    return f;
  }
  Handle open_read_write(const std::string& path) override {
    return open_regular(path, O_RDWR | O_NOFOLLOW);
  }
  Handle create_exclusive(const std::string& path) override {
    // O_EXCL never follows a link: a dangling one fails with EEXIST, creating nothing.
    return open_high(path, O_RDWR | O_CREAT | O_EXCL, 0666);
  }
  Handle open_directory(const std::string& path) override {
    return open_high(dir_or_dot(path), O_RDONLY | O_DIRECTORY | O_NONBLOCK);
  }

  IoResult read_at(Handle h, void* buffer, size_t size, off_t offset) override {
    IoResult r;
    char* p = static_cast<char*>(buffer);
    while (static_cast<size_t>(r.bytes) < size) {
      ssize_t n = ::pread(h, p + r.bytes, size - r.bytes, offset + r.bytes);
      if (n < 0 && retry_after(errno)) continue;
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

  std::optional<FileIdentity> identity(Handle h) override {
    struct stat st;
    if (::fstat(h, &st) != 0) return std::nullopt;
    return identity_from(st);
  }

  std::optional<FileIdentity> identity_of(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return identity_from(st);
  }

  int links(Handle h) override {
    struct stat st;
    if (::fstat(h, &st) != 0) return -1;
    return static_cast<int>(st.st_nlink);
  }

  int truncate(Handle h, off_t size) override {
    while (::ftruncate(h, size) != 0) {
      if (!retry_after(errno)) return errno;
    }
    return 0;
  }

  int sync(Handle h) override {
    while (::fsync(h) != 0) {
      if (!retry_after(errno)) return errno;
    }
    return 0;
  }

  // A blocking flock would wait for as long as the other program holds the lock (one
  // stopped with ^Z: for ever), deaf to signals that arrive just before it. The lock is
  // tried instead, with pauses that grow from 1 to 50 ms, so a short wait costs little
  // and a terminating signal is acted on at once.
  int lock_exclusive(Handle h) override { return lock(h, LOCK_EX); }
  int lock_shared(Handle h) override { return lock(h, LOCK_SH); }

  int try_lock_exclusive(Handle h) override {
    for (;;) {
      if (::flock(h, LOCK_EX | LOCK_NB) == 0) return 0;
      if (errno == EWOULDBLOCK) return EWOULDBLOCK;
      if (!retry_after(errno)) return errno;
    }
  }

  int lock(Handle h, int kind) {
    long pause = 1;
    for (;;) {
      if (::flock(h, kind | LOCK_NB) == 0) return 0;
      if (errno != EWOULDBLOCK && errno != EINTR) return errno;
      if (terminal::pending_signal() != 0) return EINTR;
      pause_millis(pause);
      pause = std::min(pause * 2, 50L);
    }
  }

  int unlock(Handle h) override {
    while (::flock(h, LOCK_UN) != 0) {
      if (!retry_after(errno)) return errno;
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
    Handle fd = open_directory(dir);
    if (fd < 0) return errno;
    int result = sync(fd);
    ::close(fd);
    return result;
  }

  int remove(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
  }

  int copy_permissions(const std::string& from, Handle h) override {
    struct stat st;
    if (::stat(from.c_str(), &st) != 0) return errno;
    return ::fchmod(h, st.st_mode & 07777) == 0 ? 0 : errno;
  }

  int create_directory(const std::string& path) override {
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
  }

 private:
  // The stored name of the regular file `name` in dir, matched case-blind.
  std::optional<std::string> find(const std::string& dir, const std::string& name) {
    if (is_regular(dir + name)) return name;
    return choose_listed(dir, name);
  }

  // The name the listing of dir has for `name`, checked to be a regular file still.
  std::optional<std::string> choose_listed(const std::string& dir, const std::string& name) {
    std::optional<std::string> chosen = choose_in(listing(dir), name);
    if (chosen && !is_regular(dir + *chosen)) {
      listing_of(dir).valid = false;  // the entry changed behind the cached listing
      chosen = choose_in(listing(dir), name);
    }
    return chosen;
  }

  struct Listing {
    bool valid = false;
    std::string dir;
    dev_t device = 0;
    ino_t inode = 0;
    timespec mtime{};
    std::vector<std::string> names;
    std::vector<uint64_t> keys;  // case_blind_key of each name, once a look-up needs them
    unsigned long last_use = 0;  // 0: the slot holds no directory yet
  };

  // The name of listing l that stands for `name` (choose_case_blind), with the names'
  // keys worked out on the first look-up that needs them: a start that only counts the
  // data files never does.
  static std::optional<std::string> choose_in(Listing& l, const std::string& name) {
    if (l.keys.size() != l.names.size()) {
      l.keys.clear();
      for (const std::string& n : l.names) l.keys.push_back(case_blind_key(n));
    }
    return choose_case_blind(l.names, l.keys, name);
  }

  // The directory's regular files, listed again only when the directory has changed. A
  // walk over the hundred possible data file numbers asks for many names that are not
  // there; without the cache each such question would read the whole directory.
  Listing& listing(const std::string& dir) {
    Listing& l = listing_of(dir);
    struct stat st;
    if (::stat(dir_or_dot(dir).c_str(), &st) != 0) {
      l.valid = false;
      l.names.clear();
      l.keys.clear();
      return l;
    }
    if (l.valid && l.device == st.st_dev && l.inode == st.st_ino &&
        l.mtime.tv_sec == st.st_mtim.tv_sec && l.mtime.tv_nsec == st.st_mtim.tv_nsec) {
      return l;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    l.names = read_dir(dir, st.st_size);
    l.keys.clear();
    l.device = st.st_dev;
    l.inode = st.st_ino;
    l.mtime = st.st_mtim;
    // File times tick coarsely: a directory changed within the last two seconds could
    // change again without its time moving, so such a listing is not kept.
    l.valid = st.st_mtim.tv_sec + 2 < now.tv_sec;
    return l;
  }


  // The cached listing of dir, or the least recently used slot made over to it. A few
  // directories are kept, so that a look-up in the current directory (the old music
  // data check at start-up) does not cost the data directory its listing.
  Listing& listing_of(const std::string& dir) {
    Listing* oldest = &listings_[0];
    for (Listing& l : listings_) {
      if (l.last_use != 0 && l.dir == dir) {
        l.last_use = ++uses_;
        return l;
      }
      if (l.last_use < oldest->last_use) oldest = &l;
    }
    *oldest = Listing{};
    oldest->dir = dir;
    oldest->last_use = ++uses_;
    return *oldest;
  }

  std::array<Listing, 4> listings_;
  unsigned long uses_ = 0;
};

}  // namespace

std::unique_ptr<Files> make_posix_files() { return std::make_unique<PosixFiles>(); }

}  // namespace veldor
