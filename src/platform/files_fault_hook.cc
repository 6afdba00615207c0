// The tools' Files in the test build, with a fault hook for crash tests. VELDOR_STOP_AT=N
// ends the process with SIGKILL just before its Nth call that changes the disk (a create,
// write, truncate, flush, rename, removal or new directory), so a test can stop a command at every
// step; VELDOR_STOP_SIGNAL names another signal to send instead (which the process may hold). With
// VELDOR_STOP_LOSES_UNFLUSHED=1 the writes not yet flushed (sync) are lost as well, as in a power
// cut: they are held back from the file until it is flushed, and dropped when the process stops.
// (Directory changes are not held back: a rename or removal counts as done when it returns. Data
// read back before it is flushed is written out first.)
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace veldor {
namespace {

class StoppingFiles : public Files {
 public:
  StoppingFiles(std::unique_ptr<Files> inner, long stop_at, int stop_signal, bool loses_unflushed)
      : inner_(std::move(inner)),
        stop_at_(stop_at),
        stop_signal_(stop_signal),
        loses_unflushed_(loses_unflushed) {}
  ~StoppingFiles() override {
    for (auto& [key, file] : unflushed_) {
      apply(file);
      ::close(file.handle);
    }
  }

  const std::vector<std::string>& list_dir(const std::string& dir) override {
    return inner_->list_dir(dir);
  }
  int list_all(const std::string& dir, std::vector<std::string>& names) override {
    return inner_->list_all(dir, names);
  }
  std::string resolve(const std::string& dir, const std::string& name) override {
    return inner_->resolve(dir, name);
  }
  bool regular_exists(const std::string& dir, const std::string& name) override {
    return inner_->regular_exists(dir, name);
  }
  bool entry_exists(const std::string& path) override { return inner_->entry_exists(path); }
  bool same_directory(const std::string& a, const std::string& b) override {
    return inner_->same_directory(a, b);
  }
  Handle open_read(const std::string& path) override { return inner_->open_read(path); }
  Handle open_read_write(const std::string& path) override {
    return track(inner_->open_read_write(path));
  }
  Handle create_exclusive(const std::string& path) override {
    step();
    return track(inner_->create_exclusive(path));
  }
  Handle open_directory(const std::string& path) override { return inner_->open_directory(path); }
  OpenedFile open_found(const std::string& dir, const std::string& name) override {
    return inner_->open_found(dir, name);
  }

  IoResult read_at(Handle h, void* buffer, size_t size, off_t offset) override {
    flush_held(h);
    return inner_->read_at(h, buffer, size, offset);
  }
  IoResult write_at(Handle h, const void* buffer, size_t size, off_t offset) override {
    step();
    if (!loses_unflushed_) return inner_->write_at(h, buffer, size, offset);
    Unflushed* file = held_file(h);
    if (file == nullptr) return inner_->write_at(h, buffer, size, offset);
    file->writes.emplace_back(offset, std::string(static_cast<const char*>(buffer), size));
    return {static_cast<ssize_t>(size), 0};
  }
  IoResult write(Handle h, const void* buffer, size_t size) override {
    if (!loses_unflushed_) {
      step();
      return inner_->write(h, buffer, size);
    }
    off_t& position = positions_[h];
    const IoResult r = write_at(h, buffer, size, position);
    if (r.bytes > 0) position += r.bytes;
    return r;
  }
  off_t size(Handle h) override {
    flush_held(h);
    return inner_->size(h);
  }
  std::optional<FileIdentity> identity(Handle h) override {
    flush_held(h);
    return inner_->identity(h);
  }
  std::optional<FileIdentity> identity_of(const std::string& path) override {
    return inner_->identity_of(path);
  }
  int links(Handle h) override { return inner_->links(h); }
  int truncate(Handle h, off_t size) override {
    step();
    flush_held(h);
    return inner_->truncate(h, size);
  }
  int sync(Handle h) override {
    step();
    flush_held(h);
    return inner_->sync(h);
  }
  int lock_exclusive(Handle h) override { return inner_->lock_exclusive(h); }
  int lock_shared(Handle h) override { return inner_->lock_shared(h); }
  int try_lock_exclusive(Handle h) override { return inner_->try_lock_exclusive(h); }
  int unlock(Handle h) override { return inner_->unlock(h); }
  void close(Handle h) override {
    positions_.erase(h);
    inner_->close(h);
  }
  int rename(const std::string& from, const std::string& to) override {
    step();
    return inner_->rename(from, to);
  }
  int sync_dir(const std::string& dir) override {
    step();
    return inner_->sync_dir(dir);
  }
  int remove(const std::string& path) override {
    step();
    return inner_->remove(path);
  }
  int copy_permissions(const std::string& from, Handle h) override {
    step();
    return inner_->copy_permissions(from, h);
  }
  int create_directory(const std::string& path) override {
    step();
    return inner_->create_directory(path);
  }

 private:
  // The writes held back from one file, with a descriptor of its own that outlives the
  // caller's.
  struct Unflushed {
    Handle handle = kNoHandle;
    std::vector<std::pair<off_t, std::string>> writes;
  };
  using Key = std::pair<uint64_t, uint64_t>;  // device and inode

  void step() {
    if (stop_at_ <= 0 || ++steps_ != stop_at_) return;
    // What was not flushed is lost with the process: nothing of unflushed_ is applied.
    ::kill(::getpid(), stop_signal_);
  }

  Handle track(Handle h) {
    if (h != kNoHandle) positions_[h] = 0;
    return h;
  }

  Unflushed* held_file(Handle h) {
    const std::optional<FileIdentity> id = inner_->identity(h);
    if (!id) return nullptr;
    Unflushed& file = unflushed_[{id->device, id->inode}];
    if (file.handle == kNoHandle) file.handle = ::fcntl(h, F_DUPFD_CLOEXEC, 3);
    return file.handle == kNoHandle ? nullptr : &file;
  }

  void apply(Unflushed& file) {
    for (const auto& [offset, bytes] : file.writes) {
      (void)inner_->write_at(file.handle, bytes.data(), bytes.size(), offset);
    }
    file.writes.clear();
  }

  void flush_held(Handle h) {
    if (unflushed_.empty()) return;
    const std::optional<FileIdentity> id = inner_->identity(h);
    if (!id) return;
    const auto it = unflushed_.find({id->device, id->inode});
    if (it != unflushed_.end()) apply(it->second);
  }

  std::unique_ptr<Files> inner_;
  long stop_at_;
  int stop_signal_;
  bool loses_unflushed_;
  long steps_ = 0;
  std::map<Key, Unflushed> unflushed_;
  std::map<Handle, off_t> positions_;
};

}  // namespace

std::unique_ptr<Files> make_tool_files() {
  const char* stop_at = std::getenv("VELDOR_STOP_AT");
  if (stop_at == nullptr) return make_posix_files();
  const char* loses = std::getenv("VELDOR_STOP_LOSES_UNFLUSHED");
  const char* signal = std::getenv("VELDOR_STOP_SIGNAL");
  return std::make_unique<StoppingFiles>(make_posix_files(), std::atol(stop_at),
                                         signal != nullptr ? std::atoi(signal) : SIGKILL,
                                         loses != nullptr && loses[0] == '1');
}

}  // namespace veldor
