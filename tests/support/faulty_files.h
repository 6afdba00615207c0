// A Files that passes every call to another Files and can inject faults: the Nth write
// comes back short with ENOSPC (a full disk), opens of chosen names fail, and reads,
// writes and opens are counted. Memo and index tests use it to walk the disk-full paths.
#pragma once

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace veldor::testing {

class FaultyFiles : public Files {
 public:
  explicit FaultyFiles(Files& inner) : inner_(inner) {}

  // The nth write from now on (1 = the next; write and write_at both count) stores only
  // half of its bytes and returns them with `error`. With `stays_full` every later write
  // stores nothing and fails the same way, as a disk that stays full does.
  void fail_write(int nth, bool stays_full = false, int error = ENOSPC);
  // Opens (of any kind) of a path ending in `suffix` fail with EACCES.
  void fail_open(const std::string& suffix) { failing_opens_.push_back(suffix); }
  // Opens for writing (open_read_write, create_exclusive) of such a path fail with EACCES,
  // as for a read-only file in a read-only directory; reads still open.
  void fail_write_open(const std::string& suffix) { failing_write_opens_.push_back(suffix); }
  // sync() and sync_dir() return this error instead of flushing (0: they work).
  void fail_sync(int error) { sync_error_ = error; }
  // lock_exclusive() returns this error instead of locking (0: it works).
  void fail_lock(int error) { lock_error_ = error; }
  // Runs once, just before the next lock_exclusive(): another program's turn, taken
  // between this program's open and its lock.
  std::function<void()> before_lock;

  std::vector<std::string> dir_syncs;  // the directories sync_dir() was called for
  int reads = 0;   // read_at calls
  int writes = 0;  // write and write_at calls
  int opens = 0;   // open_read, open_read_write and create_exclusive calls
  int failed_writes = 0;

  const std::vector<std::string>& list_dir(const std::string& dir) override {
    return inner_.list_dir(dir);
  }
  std::string resolve(const std::string& dir, const std::string& name) override {
    return inner_.resolve(dir, name);
  }
  int list_all(const std::string& dir, std::vector<std::string>& names) override {
    return inner_.list_all(dir, names);
  }
  bool regular_exists(const std::string& dir, const std::string& name) override {
    return inner_.regular_exists(dir, name);
  }
  bool entry_exists(const std::string& path) override { return inner_.entry_exists(path); }
  bool same_directory(const std::string& a, const std::string& b) override {
    return inner_.same_directory(a, b);
  }

  Handle open_read(const std::string& path) override;
  Handle open_read_write(const std::string& path) override;
  Handle create_exclusive(const std::string& path) override;
  Handle open_directory(const std::string& path) override { return inner_.open_directory(path); }

  IoResult read_at(Handle h, void* buffer, size_t size, off_t offset) override {
    ++reads;
    return inner_.read_at(h, buffer, size, offset);
  }
  IoResult write_at(Handle h, const void* buffer, size_t size, off_t offset) override;
  IoResult write(Handle h, const void* buffer, size_t size) override;

  off_t size(Handle h) override { return inner_.size(h); }
  int links(Handle h) override { return inner_.links(h); }
  std::optional<FileIdentity> identity(Handle h) override { return inner_.identity(h); }
  std::optional<FileIdentity> identity_of(const std::string& path) override {
    return inner_.identity_of(path);
  }
  int truncate(Handle h, off_t size) override { return inner_.truncate(h, size); }
  int sync(Handle h) override { return sync_error_ ? sync_error_ : inner_.sync(h); }
  int lock_exclusive(Handle h) override {
    if (before_lock) {
      const std::function<void()> turn = std::move(before_lock);
      before_lock = nullptr;
      turn();
    }
    return lock_error_ ? lock_error_ : inner_.lock_exclusive(h);
  }
  int lock_shared(Handle h) override { return lock_error_ ? lock_error_ : inner_.lock_shared(h); }
  int try_lock_exclusive(Handle h) override {
    return lock_error_ ? lock_error_ : inner_.try_lock_exclusive(h);
  }
  int unlock(Handle h) override { return inner_.unlock(h); }
  void close(Handle h) override { inner_.close(h); }
  int rename(const std::string& from, const std::string& to) override {
    return inner_.rename(from, to);
  }
  int sync_dir(const std::string& dir) override {
    dir_syncs.push_back(dir);
    return sync_error_ ? sync_error_ : inner_.sync_dir(dir);
  }
  int remove(const std::string& path) override { return inner_.remove(path); }
  int copy_permissions(const std::string& from, Handle h) override {
    return inner_.copy_permissions(from, h);
  }
  int create_directory(const std::string& path) override { return inner_.create_directory(path); }

 private:
  // How many of `size` bytes the current write may store, and its error (0: all of them).
  size_t allowed(size_t size, int* error);
  bool open_fails(const std::string& path, bool for_writing = false) const;

  Files& inner_;
  int fail_at_ = 0;  // number of the write that fails (counted in writes), 0 for none
  bool stays_full_ = false;
  int write_error_ = ENOSPC;
  int sync_error_ = 0;
  int lock_error_ = 0;
  std::vector<std::string> failing_opens_;
  std::vector<std::string> failing_write_opens_;
};

}  // namespace veldor::testing
