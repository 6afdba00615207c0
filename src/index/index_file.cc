// Index file names and the index builder.
#include "index/index_file.h"

#include <cstring>
#include <vector>

#include "index/index_texts.h"
#include "store/index_names.h"
#include "store/record_walker.h"
#include "store/repack_record.h"
#include "text/text.h"
#include "text/characters.h"
#include "session/quit.h"
#include "session/session.h"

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
void index_data_file(Session& s, int number, uint16_t line, IndexWriter& out) {
  char extracted[kLineSize];
  char folded[kLineSize];
  const OpenedFile file =
      s.files.open_found(s.data_dir, data_file_name(s.database().prefix, number));
  const Handle h = file.handle;
  if (h == kNoHandle) {
    for (size_t r = 0; r < kRecordsPerFile; ++r) out.append_line("", 0);
    return;
  }
  int32_t offsets[kRecordsPerFile];
  RecordWalker walker(s.files, s.data, offsets);
  walker.start(h, file.size);
  for (int r = 0; r < static_cast<int>(kRecordsPerFile); ++r) {
    const RecordSpan record = walker.record(r);
    copy_record_line(extracted, record.text, record.end, line);
    fold_for_match(folded, extracted);
    out.append_line(folded, strlen(folded));
  }
  s.files.close(h);
}

void remove_if_present(Session& s, const std::string& name) {
  if (s.files.regular_exists(s.data_dir, name)) {
    (void)s.files.remove(s.files.resolve(s.data_dir, name));
  }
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
IndexBuildResult build_field(Session& s, int field) {
  const std::string name = index_file_name(s.database().prefix, field);
  const std::string temporary = s.data_dir + "." + name + ".tmp";
  (void)s.files.remove(temporary);  // left behind by a build that was killed
  const Handle h = s.files.create_exclusive(temporary);
  TemporaryFile made(s.files, temporary);
  if (h == kNoHandle) made.keep();  // only a file this build made is removed
  IndexWriter out(s.files, h);

  const uint16_t count = s.current_count();
  const std::string first = format("%d", count);
  out.append_line(first.data(), first.size());

  IndexBuildResult result = IndexBuildResult::kBuilt;
  int next = 0;
  for (int pass = 0; pass < count / static_cast<int>(kRecordsPerFile) && !out.failed(); ++pass) {
    while (next <= kLastFileNumber && !data_file_exists(s.database_files(), next)) ++next;
    if (next > kLastFileNumber) {
      result = IndexBuildResult::kOutOfDataFiles;
      break;
    }
    index_data_file(s, next++, static_cast<uint16_t>(field - 1), out);
    out.flush();  // a failed write must come to light before this file's progress line
    if (out.failed()) break;
    put_screen(s, format(texts::kIndexBuildProgress, field, pass + 1));
  }
  if (result == IndexBuildResult::kBuilt) {
    out.flush();
    if (out.failed() || s.files.sync(h) != 0) result = IndexBuildResult::kWriteFailed;
  }
  if (h != kNoHandle) s.files.close(h);
  if (result == IndexBuildResult::kBuilt) {
    // rename replaces the name itself: an index file that is a link is replaced, and the
    // file it points at is left alone.
    if (s.files.rename(temporary, s.files.resolve(s.data_dir, name)) == 0) {
      made.keep();
    } else {
      result = IndexBuildResult::kWriteFailed;
    }
  }
  if (result != IndexBuildResult::kBuilt) {
    made.remove();
    remove_if_present(s, name);
    return result;
  }
  (void)s.files.sync_dir(s.data_dir);
  put_screen(s, "\n");
  return result;
}

}  // namespace

// Two programs building index files in one data directory take turns: each holds an
// exclusive lock on the directory for its whole build, so that neither removes the other's
// temporary file as a stray one, nor renames a half-written one into place. The data tool
// holds the same lock exclusively while it repacks the directory, and a memo save holds it
// shared. The wait for the other program ends when a terminating signal arrives.
class DirectoryLock {
 public:
  explicit DirectoryLock(Session& s)
      : files_(s.files), handle_(s.files.open_directory(s.data_dir)) {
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

IndexBuildResult build_indexes(Session& s) {
  put_screen(s, "\n\n");
  const DirectoryLock lock(s);
  end_if_signalled(s);  // the wait for the lock was cut short
  // An unfinished repack: the data files may be half old, half new, so no index of them
  // is written until the data tool finishes it.
  if (repack_unfinished(s.files, s.data_dir)) return IndexBuildResult::kWriteFailed;
  const int field_count = s.database().field_count;
  for (int field = 1; field < field_count && field <= kFormSlots; ++field) {
    if (!has_character(s.form.slots[field - 1], kSlotSize, texts::kIndexMarkChosen)) continue;
    const IndexBuildResult result = build_field(s, field);
    if (result != IndexBuildResult::kBuilt) return result;
  }
  return IndexBuildResult::kBuilt;
}

}  // namespace veldor
