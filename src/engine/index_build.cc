// The index builder's core (see index_build.h).
#include "engine/index_build.h"

#include <cstring>
#include <string>

#include "store/index_names.h"
#include "store/record_walker.h"
#include "store/repack_record.h"
#include "text/text.h"

namespace veldor {
namespace {

constexpr size_t kLineSize = 1001;            // one extracted or folded line and its NUL
constexpr size_t kWriteChunk = 64 * 1024;     // index lines are written in pieces this big


// Collects index lines and writes them out in large pieces. Any short write (or a file
// that could not be created) makes the writer failed for good.
class IndexWriter {
 public:
  IndexWriter(Files& files, Handle handle)
      : files_(files), handle_(handle), failed_(handle == kNoHandle) {
    buffer_.reserve(kWriteChunk + 2 * kLineSize);
  }

  void append_line(const char* text, size_t size) {
    if (failed_) return;
    buffer_.insert(buffer_.end(), text, text + size);
    buffer_.push_back('\r');
    buffer_.push_back('\n');
    if (buffer_.size() >= kWriteChunk) flush();
  }

  void flush() {
    if (failed_ || buffer_.empty()) return;
    IoResult r = files_.write(handle_, buffer_.data(), buffer_.size());
    if (r.bytes < 0 || static_cast<size_t>(r.bytes) != buffer_.size()) failed_ = true;
    buffer_.clear();
  }

  bool failed() const { return failed_; }

 private:
  Files& files_;
  Handle handle_;
  bool failed_;
  std::vector<char> buffer_;
};

// Appends the folded line `line` of each of the 100 records of data file `number`, read
// through the record windows the searches use. A file that cannot be opened or read gives
// empty lines; a record that does not fit into a window is taken from its first
// kRecordBufferSize bytes.
void index_data_file(const SearchScope& scope, int number, uint16_t line, IndexWriter& out) {
  char extracted[kLineSize];
  char folded[kLineSize];
  const OpenedFile file = scope.files.open_found(
      scope.data_dir, data_file_name(database_info(scope.database_id).prefix, number));
  const Handle h = file.handle;
  if (h == kNoHandle) {
    for (size_t r = 0; r < kRecordsPerFile; ++r) out.append_line("", 0);
    return;
  }
  int32_t offsets[kRecordsPerFile];
  RecordWalker walker(scope.files, scope.data, offsets);
  walker.start(h, file.size);
  for (int r = 0; r < static_cast<int>(kRecordsPerFile); ++r) {
    const RecordSpan record = walker.record(r);
    copy_record_line(extracted, record.text, record.end, line);
    fold_for_match(folded, extracted);
    out.append_line(folded, strlen(folded));
  }
  scope.files.close(h);
}

void remove_if_present(Files& files, const std::string& dir, const std::string& name) {
  if (files.regular_exists(dir, name)) (void)files.remove(files.resolve(dir, name));
}

// The temporary file of a build, removed on every way out of the build but its rename
// into place: a failed write, and an allocation failure that unwinds the build.
class TemporaryFile {
 public:
  TemporaryFile(Files& files, const std::string& path) : files_(files), path_(path) {}
  ~TemporaryFile() { remove(); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  void remove() {
    if (armed_) (void)files_.remove(path_);
    armed_ = false;
  }
  void keep() { armed_ = false; }

 private:
  Files& files_;
  const std::string& path_;
  bool armed_ = true;
};

// Builds the index file of one field into a temporary file and renames it into place.
IndexBuildResult build_field(const SearchScope& scope, int field, IndexBuildSink& sink) {
  Files& files = scope.files;
  const std::string& dir = scope.data_dir;
  const std::string name = index_file_name(database_info(scope.database_id).prefix, field);
  const std::string temporary = dir + "." + name + ".tmp";
  (void)files.remove(temporary);  // left behind by a build that was killed
  const Handle h = files.create_exclusive(temporary);
  TemporaryFile made(files, temporary);
  if (h == kNoHandle) made.keep();  // only a file this build made is removed
  IndexWriter out(files, h);

  const uint16_t count = scope.record_count;
  const std::string first = std::to_string(count);
  out.append_line(first.data(), first.size());

  IndexBuildResult result = IndexBuildResult::kBuilt;
  int next = 0;
  for (int pass = 0; pass < count / static_cast<int>(kRecordsPerFile) && !out.failed(); ++pass) {
    while (next <= kLastFileNumber && !data_file_exists(scope.database_files(), next)) ++next;
    if (next > kLastFileNumber) {
      result = IndexBuildResult::kOutOfDataFiles;
      break;
    }
    index_data_file(scope, next++, static_cast<uint16_t>(field - 1), out);
    out.flush();  // a failed write must come to light before this file's progress line
    if (out.failed()) break;
    sink.file_indexed(field, pass + 1);
  }
  if (result == IndexBuildResult::kBuilt) {
    out.flush();
    if (out.failed() || files.sync(h) != 0) result = IndexBuildResult::kWriteFailed;
  }
  if (h != kNoHandle) files.close(h);
  if (result == IndexBuildResult::kBuilt) {
    // rename replaces the name itself: an index file that is a link is replaced, and the
    // file it points at is left alone.
    if (files.rename(temporary, files.resolve(dir, name)) == 0) {
      made.keep();
    } else {
      result = IndexBuildResult::kWriteFailed;
    }
  }
  if (result != IndexBuildResult::kBuilt) {
    made.remove();
    remove_if_present(files, dir, name);
    return result;
  }
  (void)files.sync_dir(dir);
  sink.field_built(field);
  return result;
}

// Two programs building index files in one data directory take turns: each holds an
// exclusive lock on the directory for its whole build, so that neither removes the other's
// temporary file as a stray one, nor renames a half-written one into place. The data tool
// holds the same lock exclusively while it repacks the directory, and a memo save holds it
// shared. The wait for the other program ends when a terminating signal arrives.
class DirectoryLock {
 public:
  DirectoryLock(Files& files, const std::string& dir)
      : files_(files), handle_(files.open_directory(dir)) {
    if (handle_ != kNoHandle) (void)files_.lock_exclusive(handle_);
  }
  ~DirectoryLock() {
    if (handle_ != kNoHandle) files_.close(handle_);  // closing releases the lock
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  Files& files_;
  Handle handle_;
};

}  // namespace

IndexBuildResult build_index_files(const SearchScope& scope, const std::vector<int>& fields,
                                   IndexBuildSink& sink) {
  const DirectoryLock lock(scope.files, scope.data_dir);
  sink.locked();
  // An unfinished repack: the data files may be half old, half new, so no index of them
  // is written until the data tool finishes it.
  if (repack_unfinished(scope.files, scope.data_dir)) return IndexBuildResult::kWriteFailed;
  for (const int field : fields) {
    const IndexBuildResult result = build_field(scope, field, sink);
    if (result != IndexBuildResult::kBuilt) return result;
  }
  return IndexBuildResult::kBuilt;
}

}  // namespace veldor
