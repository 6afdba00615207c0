// Transactions on a data directory (see transaction.h).
#include "veldor_data/transaction.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/process.h"
#include "store/repack_record.h"
#include "veldor_data/tool.h"

namespace veldor::data_tool {
namespace {

constexpr char kRecordHeader[] = "veldor-data repack record 1";
constexpr char kRecordEnd[] = "end";
constexpr off_t kLargestRecord = 64 * 1024;  // far more than the steps of a pack take
constexpr char kTemporaryEnd[] = ".pack";

// The temporary name under which this process writes the new `target`: hidden, so no
// listing of the directory counts it, and never the name an index build uses.
std::string temporary_name(const std::string& target) {
  return "." + target + "." + std::to_string(process::id()) + kTemporaryEnd;
}

bool is_temporary_name(const std::string& name) {
  const size_t end = sizeof kTemporaryEnd - 1;
  if (name.size() <= end + 1 || name[0] != '.' ||
      name.compare(name.size() - end, end, kTemporaryEnd) != 0) {
    return false;
  }
  const size_t dot = name.rfind('.', name.size() - end - 1);
  if (dot == std::string::npos || dot + 1 == name.size() - end) return false;
  for (size_t i = dot + 1; i < name.size() - end; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

// A name the record may hold: one directory entry of the data directory.
bool plain_name(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c <= ' ' || c == '/' || c == 0x7F) return false;
  }
  return true;
}

std::string record_text(const RepackSteps& steps) {
  std::string text = std::string(kRecordHeader) + "\n";
  for (const std::string& name : steps.removals) text += "remove " + name + "\n";
  for (const auto& [temporary, target] : steps.renames) {
    text += "rename " + temporary + " " + target + "\n";
  }
  return text + kRecordEnd + "\n";
}

// The steps of a record's text; false (and *fault) when it is not a whole record.
bool parse_record(const std::string& text, RepackSteps& steps, std::string* fault) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      *fault = "its last line has no line end";
      return false;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.empty() || lines.front() != kRecordHeader) {
    *fault = "its first line is not \"" + std::string(kRecordHeader) + "\"";
    return false;
  }
  if (lines.size() < 2 || lines.back() != kRecordEnd) {
    *fault = "it does not end with the line \"end\"";
    return false;
  }
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    const size_t second = rest.find(' ');
    if (word == "remove" && plain_name(rest)) {
      steps.removals.push_back(rest);
    } else if (word == "rename" && second != std::string::npos &&
               plain_name(rest.substr(0, second)) && plain_name(rest.substr(second + 1))) {
      steps.renames.emplace_back(rest.substr(0, second), rest.substr(second + 1));
    } else {
      *fault = "line " + std::to_string(i + 1) + " is no step: " + line;
      return false;
    }
  }
  return true;
}

// Reads dir's record. False (and *fault) when it cannot be read or is damaged.
bool read_record(Files& files, const std::string& dir, RepackSteps& steps, std::string* fault) {
  const std::string path = files.resolve(dir, kRepackRecordName);
  const Handle h = files.open_read(path);
  if (h == kNoHandle) {
    *fault = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  const off_t size = files.size(h);
  std::string text;
  bool ok = size >= 0 && size <= kLargestRecord;
  if (ok) {
    text.resize(static_cast<size_t>(size));
    ok = files.read_at(h, text.data(), text.size(), 0).bytes == static_cast<ssize_t>(size);
  }
  files.close(h);
  if (!ok) {
    *fault = size > kLargestRecord ? "longer than any record" : "cannot be read";
    return false;
  }
  return parse_record(text, steps, fault);
}

std::string error_text(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// Flushes the directory's entries to the disk. "" or what failed.
std::string flush_directory(Files& files, const std::string& dir) {
  const int error = files.sync_dir(dir);
  return error == 0 ? "" : error_text("the directory cannot be flushed", error);
}

// Carries out the steps; every one may have been done before (a repack that was cut
// short): a removal finds no file, a rename no temporary file. "" or what failed.
std::string apply(Files& files, const std::string& dir, const RepackSteps& steps) {
  for (const std::string& name : steps.removals) {
    if (!files.entry_exists(dir + name)) continue;
    const int error = files.remove(dir + name);
    if (error != 0 && error != ENOENT) {
      return error_text((name + " cannot be removed").c_str(), error);
    }
  }
  // The removals are on the disk before any data file is replaced: no index file of the
  // old data files ever stands beside the new ones.
  if (!steps.removals.empty()) {
    if (std::string failure = flush_directory(files, dir); !failure.empty()) return failure;
  }
  for (const auto& [temporary, target] : steps.renames) {
    if (!files.entry_exists(dir + temporary)) continue;  // renamed before
    if (const int error = files.rename(dir + temporary, dir + target)) {
      return error_text((target + " cannot be replaced").c_str(), error);
    }
  }
  return flush_directory(files, dir);
}

// Removes the record of a finished repack. "" or what failed.
std::string remove_record(Files& files, const std::string& dir) {
  if (const int error = files.remove(files.resolve(dir, kRepackRecordName))) {
    return error_text("REPACK.VLD cannot be removed", error);
  }
  return flush_directory(files, dir);
}

void say_unfinished(const std::string& dir, const std::string& failure) {
  std::fprintf(stderr,
               "veldor-data: %s: the repack could not be finished (%s); the next \"veldor-data "
               "pack -o %s\" finishes it\n",
               dir.c_str(), failure.c_str(), dir.c_str());
}

// Writes bytes into a new file of that path, flushed; 0 or the errno. The file is
// removed again when anything fails.
int write_new_file(Files& files, const std::string& path, const std::function<bool(Handle)>& fill) {
  Handle h = files.create_exclusive(path);
  if (h == kNoHandle && errno == EEXIST && files.remove(path) == 0) {
    h = files.create_exclusive(path);
  }
  if (h == kNoHandle) return errno;
  errno = 0;
  int error = fill(h) ? 0 : (errno != 0 ? errno : EIO);
  if (error == 0) error = files.sync(h);
  files.close(h);
  if (error != 0) (void)files.remove(path);
  return error;
}

}  // namespace

int lock_waiting(Files& files, Handle h, const std::string& what) {
  const int tried = files.try_lock_exclusive(h);
  if (tried != EWOULDBLOCK) return tried;
  std::fprintf(stderr, "veldor-data: waiting for %s, which another program is using\n",
               what.c_str());
  return files.lock_exclusive(h);
}

DirectoryLock::~DirectoryLock() {
  if (handle_ != kNoHandle) files_.close(handle_);  // closing releases the lock
}

bool DirectoryLock::lock() {
  handle_ = files_.open_directory(dir_);
  const int error = handle_ == kNoHandle ? errno : lock_waiting(files_, handle_, dir_);
  if (error == 0) return true;
  std::fprintf(stderr, "veldor-data: %s: cannot be locked: %s\n", dir_.c_str(),
               std::strerror(error));
  return false;
}

int check_readable_directory(Files& files, const std::string& dir, const char* command) {
  std::vector<std::string> names;
  if (const int error = files.list_all(dir, names)) {
    std::fprintf(stderr, "veldor-data %s: %s: cannot be listed: %s\n", command,
                 dir.empty() ? "." : dir.c_str(), std::strerror(error));
    return kCannotRun;
  }
  if (!files.regular_exists(dir, kRepackRecordName)) return kDone;
  std::fprintf(stderr,
               "veldor-data %s: %s: a repack was cut short there (%s); \"veldor-data pack -o "
               "%s\" finishes it\n",
               command, dir.c_str(), kRepackRecordName, dir.c_str());
  return kCannotRun;
}

bool finish_unfinished_repack(Files& files, const std::string& dir) {
  if (files.regular_exists(dir, kRepackRecordName)) {
    RepackSteps steps;
    std::string failure;
    if (!read_record(files, dir, steps, &failure)) {
      std::fprintf(stderr,
                   "veldor-data: %s%s: a repack was cut short, but its record cannot be used "
                   "(%s); nothing done (veldor-data check shows the files)\n",
                   dir.c_str(), kRepackRecordName, failure.c_str());
      return false;
    }
    process::HeldSignals held;
    failure = apply(files, dir, steps);
    if (failure.empty()) failure = remove_record(files, dir);
    if (!failure.empty()) {
      say_unfinished(dir, failure);
      return false;
    }
    std::fprintf(stderr, "veldor-data: %s: finished the repack that was cut short\n", dir.c_str());
  }
  std::vector<std::string> names;
  if (files.list_all(dir, names) == 0) {
    for (const std::string& name : names) {
      if (is_temporary_name(name)) (void)files.remove(dir + name);
    }
  }
  return true;
}

std::vector<std::string> repack_record_faults(Files& files, const std::string& dir) {
  if (!files.regular_exists(dir, kRepackRecordName)) return {};
  std::vector<std::string> faults{"a repack was cut short; \"veldor-data pack -o " + dir +
                                  "\" finishes it"};
  RepackSteps steps;
  std::string fault;
  if (!read_record(files, dir, steps, &fault)) {
    faults.push_back(fault);
    return faults;
  }
  for (const auto& [temporary, target] : steps.renames) {
    if (!files.entry_exists(dir + temporary) && !files.entry_exists(dir + target)) {
      faults.push_back(temporary + ", the new " + target + ", is missing");
    }
  }
  return faults;
}

Transaction::~Transaction() {
  if (committing_) return;
  for (const auto& [temporary, target] : steps_.renames) (void)files_.remove(dir_ + temporary);
}

bool Transaction::stage(const std::string& target, const std::function<bool(Handle)>& fill) {
  // No file can be renamed over a directory: found now, before anything is written, it
  // stops the pack instead of a commit that no later command could finish.
  if (files_.same_directory(dir_ + target, dir_ + target)) {
    std::fprintf(stderr, "%s%s: is a directory; nothing changed\n", dir_.c_str(),
                 target.c_str());
    return false;
  }
  const std::string temporary = temporary_name(target);
  // A file replaced keeps its permissions (a memo file shared by a group stays writable).
  const bool replaces = files_.regular_exists(dir_, target);
  const int error = write_new_file(files_, dir_ + temporary, [&](Handle h) {
    return (!replaces || files_.copy_permissions(dir_ + target, h) == 0) && fill(h);
  });
  if (error != 0) {
    std::fprintf(stderr, "%s%s: cannot be written: %s; nothing changed\n", dir_.c_str(),
                 target.c_str(), std::strerror(error));
    return false;
  }
  steps_.renames.emplace_back(temporary, target);
  return true;
}

bool Transaction::stage(const std::string& target, const std::string& bytes) {
  return stage(target, [&](Handle h) {
    return files_.write(h, bytes.data(), bytes.size()).bytes == static_cast<ssize_t>(bytes.size());
  });
}

Transaction::Outcome Transaction::commit() {
  process::HeldSignals held;
  const std::string text = record_text(steps_);
  const std::string temporary = temporary_name(kRepackRecordName);
  int error = write_new_file(files_, dir_ + temporary, [&](Handle h) {
    return files_.write(h, text.data(), text.size()).bytes == static_cast<ssize_t>(text.size());
  });
  if (error == 0) {
    error = files_.rename(dir_ + temporary, dir_ + kRepackRecordName);
    if (error != 0) (void)files_.remove(dir_ + temporary);
  }
  if (error != 0) {
    std::fprintf(stderr, "%s%s: cannot be written: %s; nothing changed\n", dir_.c_str(),
                 kRepackRecordName, std::strerror(error));
    return Outcome::kNotStarted;
  }
  committing_ = true;
  // From here on the record finishes the change, whatever stops this process.
  std::string failure = flush_directory(files_, dir_);
  if (failure.empty()) failure = apply(files_, dir_, steps_);
  if (failure.empty()) failure = remove_record(files_, dir_);
  if (failure.empty()) return Outcome::kCommitted;
  say_unfinished(dir_, failure);
  return Outcome::kUnfinished;
}

}  // namespace veldor::data_tool
