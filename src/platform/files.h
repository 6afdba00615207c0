// Files: every file-system operation of the program, on plain descriptors. Names are
// matched without regard to letter case, since the data files' names come in either case.
// Tests wrap or replace this interface to fail writes and count reads. Every call that can
// fail returns what happened ([[nodiscard]]): a caller that does not care says so.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veldor {

using Handle = int;                  // a file descriptor, never 0, 1 or 2
constexpr Handle kNoHandle = -1;

// Bytes moved by a read or write, and errno when it moved fewer than asked.
struct [[nodiscard]] IoResult {
  ssize_t bytes = 0;
  int error = 0;
};

// What tells one state of a file from another: the same device and inode, size and
// modification time mean that the file was neither replaced nor written meanwhile.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = -1;
  int64_t mtime_seconds = 0;
  int64_t mtime_nanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A regular file looked up by name and opened for reading.
struct OpenedFile {
  Handle handle = kNoHandle;  // kNoHandle: none of that name, or it could not be opened
  bool found = false;         // a regular file of that name was there
  off_t size = -1;            // its size when it was opened (-1: not opened)
};

class Files {
 public:
  virtual ~Files() = default;

  // Names of the regular files in dir (names beginning with "." left out), as stored.
  // dir is a prefix such as "data/" or "" for the current directory.
  // The list stays valid until the next call on this Files.
  virtual const std::vector<std::string>& list_dir(const std::string& dir) = 0;
  // As list_dir, read afresh, with the names beginning with "." among them; 0 or the
  // errno of a directory that cannot be listed.
  [[nodiscard]] virtual int list_all(const std::string& dir, std::vector<std::string>& names) = 0;

  // The path to use for file `name` in `dir`: an existing regular file whose name equals
  // `name` without regard to case (the exact name first, then the first in byte order),
  // or dir + name when there is none. `name` has no directory part.
  virtual std::string resolve(const std::string& dir, const std::string& name) = 0;

  // True when a regular file of that name exists (case-blind, like resolve).
  virtual bool regular_exists(const std::string& dir, const std::string& name) = 0;

  // True when any directory entry of that exact path exists, a dangling link included.
  virtual bool entry_exists(const std::string& path) = 0;

  // True when both paths name the same directory (both exist and are one directory).
  virtual bool same_directory(const std::string& a, const std::string& b) = 0;

  // True when the path names a directory (a symbolic link to one included).
  bool is_directory(const std::string& path) { return same_directory(path, path); }

  // Opens fail with kNoHandle and errno set. No open ever blocks: a FIFO, a device or a
  // socket is opened without waiting and then refused (ENXIO), as it is no file.
  // Opens a regular file for reading; a symbolic link to one is followed.
  virtual Handle open_read(const std::string& path) = 0;
  // Opens an existing regular file for reading and writing. Never through a symbolic
  // link (ELOOP), so a save never writes into a file the link points at.
  virtual Handle open_read_write(const std::string& path) = 0;
  // Creates a new file exclusively, 0666 less the umask (fails with EEXIST when any entry
  // of that name exists, a dangling link included).
  virtual Handle create_exclusive(const std::string& path) = 0;
  // Opens a directory for reading: for its lock, or to learn that it can be read.
  virtual Handle open_directory(const std::string& path) = 0;

  // The regular file that resolve names, when regular_exists holds, opened for reading,
  // with its size at the open. (On POSIX the look-up that finds the name also serves as
  // the open's check that it names a regular file.)
  virtual OpenedFile open_found(const std::string& dir, const std::string& name) {
    OpenedFile f;
    if (!regular_exists(dir, name)) return f;
    f.found = true;
    f.handle = open_read(resolve(dir, name));
    if (f.handle != kNoHandle) f.size = size(f.handle);
    return f;
  }

  virtual IoResult read_at(Handle h, void* buffer, size_t size, off_t offset) = 0;
  virtual IoResult write_at(Handle h, const void* buffer, size_t size, off_t offset) = 0;
  // Appends at the handle's position (used for the capture file and index files).
  virtual IoResult write(Handle h, const void* buffer, size_t size) = 0;
  virtual off_t size(Handle h) = 0;  // -1 on error
  // The open file's identity now, and that of the file a path names (links followed).
  virtual std::optional<FileIdentity> identity(Handle h) = 0;
  virtual std::optional<FileIdentity> identity_of(const std::string& path) = 0;
  virtual int links(Handle h) = 0;   // names the file has (0 once removed), -1 on error
  [[nodiscard]] virtual int truncate(Handle h, off_t size) = 0;  // 0 or errno
  [[nodiscard]] virtual int sync(Handle h) = 0;    // 0 or errno
  // flock; 0 or errno. Waits while another open file holds the lock, but gives up with
  // EINTR once a terminating signal has arrived.
  [[nodiscard]] virtual int lock_exclusive(Handle h) = 0;
  // The same for a shared lock, which any number of open files hold together.
  [[nodiscard]] virtual int lock_shared(Handle h) = 0;
  // Tries the exclusive lock once: 0, EWOULDBLOCK while another open file holds it, or
  // the errno.
  [[nodiscard]] virtual int try_lock_exclusive(Handle h) = 0;
  [[nodiscard]] virtual int unlock(Handle h) = 0;
  virtual void close(Handle h) = 0;

  // 0 or errno, each.
  [[nodiscard]] virtual int rename(const std::string& from, const std::string& to) = 0;
  [[nodiscard]] virtual int sync_dir(const std::string& dir) = 0;
  [[nodiscard]] virtual int remove(const std::string& path) = 0;
  // Gives the open file h the permission bits of the file `from` names; 0 or errno.
  [[nodiscard]] virtual int copy_permissions(const std::string& from, Handle h) = 0;
  // Creates a directory, 0777 less the umask; EEXIST when any entry of that name exists.
  [[nodiscard]] virtual int create_directory(const std::string& path) = 0;
};

// How many of `want` bytes at `offset` to ask for in a file of `size` bytes (-1: size not
// known): no more than the file holds then, so a read that gets them all needs no second
// call to find the end of the file.
inline size_t bytes_to_read(off_t size, off_t offset, size_t want) {
  if (size < 0 || offset < 0) return want;
  if (offset >= size) return 0;
  const auto left = static_cast<unsigned long long>(size - offset);
  return left < want ? static_cast<size_t>(left) : want;
}

std::unique_ptr<Files> make_posix_files();
// The Files of the command-line tools: the POSIX ones; the test build adds a hook there
// that stops the process at a chosen step (see files_fault_hook.cc).
std::unique_ptr<Files> make_tool_files();

}  // namespace veldor
