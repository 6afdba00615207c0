// Changes to a data directory made as one transaction: every new file is written under a
// temporary name of this process and flushed; then a repack record naming every rename
// and removal is written, flushed and put in place, and only then are the files renamed
// and removed. Whatever stops the tool, the directory holds the old files, or a record
// from which the next command that writes finishes the change (docs/formats.md).
//
// The data directory's lock (flock on the directory, the one the program's index build
// holds exclusively and its memo saves shared) is held exclusively by a writing command
// for its whole run.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace veldor::data_tool {

// Takes the exclusive lock of h; while another program holds it, says once on stderr
// that the tool waits for `what`. 0 or the errno.
[[nodiscard]] int lock_waiting(Files& files, Handle h, const std::string& what);

// The data directory's lock, held exclusively from lock() until the end.
class DirectoryLock {
 public:
  DirectoryLock(Files& files, const std::string& dir) : files_(files), dir_(dir) {}
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  // False after a message.
  [[nodiscard]] bool lock();

 private:
  Files& files_;
  std::string dir_;
  Handle handle_ = kNoHandle;
};

// For the commands that only read: 0 when dir can be listed and holds no unfinished
// repack, else the exit status after a message (a repack cut short names the command
// that finishes it).
[[nodiscard]] int check_readable_directory(Files& files, const std::string& dir,
                                           const char* command);

// For the commands that write, under the directory's lock: finishes a repack of dir that
// was cut short and removes the temporary files that stopped packs left. False after a
// message.
[[nodiscard]] bool finish_unfinished_repack(Files& files, const std::string& dir);

// The faults of dir's repack record: none when there is none.
[[nodiscard]] std::vector<std::string> repack_record_faults(Files& files, const std::string& dir);

// What a transaction does to files of its directory (names as stored, no directory part).
struct RepackSteps {
  std::vector<std::string> removals;                         // first, before any rename
  std::vector<std::pair<std::string, std::string>> renames;  // temporary name, target
};

// One transaction on a directory whose lock the caller holds.
class Transaction {
 public:
  Transaction(Files& files, const std::string& dir) : files_(files), dir_(dir) {}
  // Removes the files staged, unless the commit began.
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Writes a new file that replaces `target` at the commit: fill(handle) writes its bytes
  // (false when a write failed); it is flushed to the disk. False after a message.
  [[nodiscard]] bool stage(const std::string& target, const std::function<bool(Handle)>& fill);
  [[nodiscard]] bool stage(const std::string& target, const std::string& bytes);
  // A file to remove at the commit, before any file is replaced.
  void remove_at_commit(const std::string& name) { steps_.removals.push_back(name); }

  enum class Outcome {
    kCommitted,   // every file replaced and removed
    kNotStarted,  // nothing changed (the record could not be written)
    kUnfinished,  // the record is in place but the change could not be finished
  };
  // Runs the commit with every terminating signal held. Messages went to stderr.
  [[nodiscard]] Outcome commit();

 private:
  Files& files_;
  std::string dir_;
  RepackSteps steps_;
  bool committing_ = false;
};

}  // namespace veldor::data_tool
