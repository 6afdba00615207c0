// Memo files. The directory maps data file numbers to block numbers; a block holds the
// 100 memo entries of one data file. Saving works on a fresh copy of the file's directory
// and block under an exclusive lock, so two programs saving memos lose neither.
#include "store/memo.h"

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "store/data_file.h"
#include "store/repack_record.h"


namespace veldor {
namespace {

constexpr int kNoBlock = -1;

off_t block_offset(int block) { return memo_block_offset(block); }

bool valid_file_number(int f) { return f >= 0 && f < static_cast<int>(kRecordsPerFile); }

// Reads the directory at offset 0 of an open memo file.
void read_directory(Files& files, Handle h, int16_t directory[kMemoDirectoryEntries]) {
  unsigned char bytes[kMemoDirectorySize];
  IoResult got = files.read_at(h, bytes, sizeof bytes, 0);
  decode_memo_directory(bytes, got.bytes > 0 ? static_cast<size_t>(got.bytes) : 0, directory);
}

[[nodiscard]] bool write_directory(Files& files, Handle h,
                                   const int16_t directory[kMemoDirectoryEntries]) {
  unsigned char bytes[kMemoDirectorySize];
  encode_memo_directory(directory, bytes);
  IoResult put = files.write_at(h, bytes, sizeof bytes, 0);
  return put.bytes == static_cast<ssize_t>(sizeof bytes) && files.sync(h) == 0;
}

// Fills block with block number `number` of the file: zero bytes first, so a short read
// or a number beyond the file leaves empty entries.
void read_block(Files& files, Handle h, int number, char block[kMemoBlockSize]) {
  std::memset(block, 0, kMemoBlockSize);
  if (number < 0) return;
  (void)files.read_at(h, block, kMemoBlockSize, block_offset(number));  // short: zeros stay
}

// Opens the memo file for a save: the existing file, or a new one created exclusively
// (*created), never through a link or onto a FIFO or device. A file that appears between
// the two tries is opened as an existing one.
Handle open_for_save(Files& files, const std::string& name, bool* created) {
  *created = false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    Handle h = files.open_read_write(name);
    if (h != kNoHandle || errno != ENOENT) return h;
    h = files.create_exclusive(name);
    if (h != kNoHandle) {
      *created = true;
      return h;
    }
    if (errno != EEXIST) return kNoHandle;
  }
  return kNoHandle;
}

// True when `name` still names the open file h (the same device and inode).
bool still_named(Files& files, Handle h, const std::string& name) {
  const std::optional<FileIdentity> open = files.identity(h);
  const std::optional<FileIdentity> named = files.identity_of(name);
  return open && named && open->device == named->device && open->inode == named->inode;
}

// Opens the memo file for a save and takes its exclusive lock. A file that lost its name
// while this save waited for the lock (removed, or replaced by another file of that name)
// is let go and the name opened afresh. kNoHandle when the file cannot be opened or
// locked.
Handle open_locked(Files& files, const std::string& name, bool* created) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const Handle h = open_for_save(files, name, created);
    if (h == kNoHandle) return kNoHandle;
    if (files.lock_exclusive(h) != 0) {
      files.close(h);
      return kNoHandle;
    }
    if (still_named(files, h, name)) return h;
    (void)files.unlock(h);
    files.close(h);
  }
  return kNoHandle;
}

// Puts the memo file back as it was before a failed save: at its earlier length (empty
// when the save created it), so nothing of a half-written block stays behind the last
// whole block. A file this save created stays, empty: another program may be waiting for
// its lock already, and an empty memo file holds no memo.
void undo_growth(Files& files, Handle h, off_t earlier_size) {
  if (earlier_size >= 0 && files.size(h) > earlier_size && files.truncate(h, earlier_size) == 0) {
    (void)files.sync(h);
  }
}

// The data directory's lock, held shared for a save (see MemoSaveContext).
class SharedDirectoryLock {
 public:
  SharedDirectoryLock(Files& files, const std::string* dir) : files_(files) {
    if (dir == nullptr) {
      locked_ = true;
      return;
    }
    handle_ = files.open_directory(*dir);
    locked_ = handle_ != kNoHandle && files.lock_shared(handle_) == 0;
  }
  ~SharedDirectoryLock() {
    if (handle_ != kNoHandle) files_.close(handle_);  // closing releases the lock
  }
  SharedDirectoryLock(const SharedDirectoryLock&) = delete;
  SharedDirectoryLock& operator=(const SharedDirectoryLock&) = delete;

  bool locked() const { return locked_; }

 private:
  Files& files_;
  Handle handle_ = kNoHandle;
  bool locked_ = false;
};

// True when the record's data file is no longer the file it was read from.
bool data_file_replaced(Files& files, const MemoSaveContext& context) {
  if (!context.read_from) return false;
  const std::optional<FileIdentity> now = files.identity_of(context.data_file);
  return !now || *now != *context.read_from;
}

}  // namespace

void decode_memo_directory(const unsigned char* bytes, size_t size,
                           int16_t directory[kMemoDirectoryEntries]) {
  for (int i = 0; i < kMemoDirectoryEntries; ++i) {
    const size_t at = static_cast<size_t>(i) * 2;
    if (at + 1 < size) {
      directory[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8)));
    } else {
      directory[i] = kNoBlock;
    }
  }
}

void encode_memo_directory(const int16_t directory[kMemoDirectoryEntries],
                           unsigned char bytes[kMemoDirectorySize]) {
  for (int i = 0; i < kMemoDirectoryEntries; ++i) {
    const uint16_t v = static_cast<uint16_t>(directory[i]);
    bytes[i * 2] = static_cast<unsigned char>(v & 0xFF);
    bytes[i * 2 + 1] = static_cast<unsigned char>(v >> 8);
  }
}

std::string_view MemoState::text(int slot) const {
  const char* at = block + slot * kMemoEntrySize;
  const void* zero = std::memchr(at, '\0', kMemoMaxText);
  return {at, zero ? static_cast<size_t>(static_cast<const char*>(zero) - at) : kMemoMaxText};
}

void MemoState::copy_text(int slot, char dest[kMemoMaxText + 1]) const {
  const std::string_view shown = text(slot);
  std::memcpy(dest, shown.data(), shown.size());
  dest[shown.size()] = '\0';
}

bool MemoState::put_edited(int slot, std::string_view edited) {
  if (edited.size() > kMemoMaxText) edited = edited.substr(0, kMemoMaxText);
  if (edited == text(slot)) return false;
  char* at = entry(slot);
  std::memcpy(at, edited.data(), edited.size());
  at[edited.size()] = '\0';
  return true;
}

int next_memo_block(const int16_t directory[kMemoDirectoryEntries]) {
  int largest = -1;
  for (int i = 0; i < kMemoDirectoryEntries; ++i) {
    if (directory[i] > largest) largest = directory[i];
  }
  return largest + 1;
}

bool memo_entry_names_block(int entry, off_t file_size) {
  return entry >= 0 && block_offset(entry) < file_size;
}

std::string memo_file_name(const char* prefix) { return std::string(prefix) + "MEMO.VLD"; }

void load_memo_directory(MemoState& memo, Files& files, const std::string& name) {
  memo.loaded = 0;
  memo.edited_slot = -1;
  memo.name = name;
  const Handle h = name.empty() ? kNoHandle : files.open_read(name);
  if (h == kNoHandle) {
    for (int16_t& entry : memo.directory) entry = kNoBlock;
    return;
  }
  read_directory(files, h, memo.directory);
  files.close(h);
}

void load_memo_block(MemoState& memo, Files& files, int file_number) {
  if (!valid_file_number(file_number)) return;
  if (memo.loaded == file_number + 1) return;
  memo.loaded = static_cast<uint8_t>(file_number + 1);
  memo.edited_slot = -1;
  std::memset(memo.block, 0, sizeof memo.block);
  const int number = memo.directory[file_number];
  if (number >= 0 && !memo.name.empty()) {
    Handle h = files.open_read(memo.name);
    if (h != kNoHandle) {
      read_block(files, h, number, memo.block);
      files.close(h);
    }
  }
}

namespace {

// The block a save writes: the file's own copy of it with only the edited entry (or, when
// no entry is known to be edited, the whole block in memory) laid over it, and the bytes
// the save changes as the file held them, to put back if the write fails.
struct BlockImage {
  int number = kNoBlock;
  bool new_block = false;  // the directory names no block of the file for this data file
  size_t changed_at = 0;
  size_t changed_size = 0;
  char fresh[kMemoBlockSize];
  char before[kMemoBlockSize];
};

// The memo file a save works on, opened and locked.
struct LockedFile {
  Files& files;
  Handle handle;
  bool created;        // this save created the file
  off_t earlier_size;  // its size before the save
};

// Fills `image` for data file f from the file and the edit in memory. False when the block
// is new and no block number is left.
[[nodiscard]] bool prepare_block(const MemoState& memo, const LockedFile& file,
                                 const int16_t directory[kMemoDirectoryEntries], int f,
                                 BlockImage& image) {
  bool numbered = true;
  image.number = directory[f];
  image.new_block = !memo_entry_names_block(image.number, file.files.size(file.handle));
  if (image.new_block) {
    image.number = next_memo_block(directory);
    if (image.number > INT16_MAX) numbered = false;
    std::memset(image.fresh, 0, sizeof image.fresh);
  } else {
    read_block(file.files, file.handle, image.number, image.fresh);
  }
  const bool one_entry =
      memo.edited_slot >= 0 && memo.edited_slot < static_cast<int>(kRecordsPerFile);
  // An edit that changed nothing lays nothing over the file's block: an entry that another
  // program saved since this block was loaded stays.
  const bool none = memo.edited_slot == MemoState::kNoEntryChanged;
  image.changed_at = one_entry ? static_cast<size_t>(memo.edited_slot) * kMemoEntrySize : 0;
  image.changed_size = none ? 0 : one_entry ? kMemoEntrySize : kMemoBlockSize;
  std::memcpy(image.before, image.fresh + image.changed_at, image.changed_size);
  if (!none) std::memcpy(image.fresh + image.changed_at, memo.block + image.changed_at,
                         image.changed_size);
  return numbered;
}

[[nodiscard]] bool write_block(const LockedFile& file, const BlockImage& image) {
  const IoResult put =
      file.files.write_at(file.handle, image.fresh, sizeof image.fresh, block_offset(image.number));
  return put.bytes == static_cast<ssize_t>(sizeof image.fresh) && file.files.sync(file.handle) == 0;
}

// Puts the changed bytes of a block that was in the file whole before the save back.
[[nodiscard]] bool put_back(const LockedFile& file, const BlockImage& image) {
  const IoResult put = file.files.write_at(file.handle, image.before, image.changed_size,
                                           block_offset(image.number) + image.changed_at);
  return put.bytes == static_cast<ssize_t>(image.changed_size) && file.files.sync(file.handle) == 0;
}

// After a failed write: a rewritten block gets its old bytes back, so no memo saved before
// is lost; failing that, or for a new block, the directory entry is withdrawn before the
// user is told, as the directory must never name a block that was not written completely.
// Then the file goes back to what it was, unless a directory naming the new block (`named`)
// could not be withdrawn: the block stays whole behind it.
void undo_failed_save(const LockedFile& file, int16_t directory[kMemoDirectoryEntries], int f,
                      const BlockImage& image, bool named) {
  const bool restored = !image.new_block && put_back(file, image);
  if (!restored) {
    directory[f] = kNoBlock;
    if (write_directory(file.files, file.handle, directory)) named = false;
  }
  if (file.created || !named) {
    undo_growth(file.files, file.handle, file.earlier_size);
  }
}

}  // namespace

MemoSaveResult save_memo_block(MemoState& memo, Files& files, const MemoSaveContext& context) {
  if (memo.loaded == 0 || memo.name.empty()) return MemoSaveResult::kSaved;
  const int f = memo.loaded - 1;
  const SharedDirectoryLock directory_lock(files, context.data_dir);
  if (!directory_lock.locked() ||
      (context.data_dir != nullptr && repack_unfinished(files, *context.data_dir))) {
    memo.edited_slot = -1;
    return MemoSaveResult::kNotOpened;
  }
  bool created = false;
  const Handle h = open_locked(files, memo.name, &created);
  if (h == kNoHandle) {
    memo.edited_slot = -1;
    return MemoSaveResult::kNotOpened;
  }
  if (data_file_replaced(files, context)) {
    // The slot shown may hold another record now: its memo is not written there.
    (void)files.unlock(h);
    files.close(h);
    memo.edited_slot = -1;
    return MemoSaveResult::kReplaced;
  }
  const LockedFile file{files, h, created, files.size(h)};

  int16_t directory[kMemoDirectoryEntries];
  read_directory(files, h, directory);  // bytes the file lacks read as -1
  // A new (or cut short) file gets its whole directory first, so no moment leaves zero
  // bytes there: zeros would name block 0 for every data file.
  bool written = files.size(h) >= static_cast<off_t>(kMemoDirectorySize) ||
                 write_directory(files, h, directory);
  // A file this save created has a name that only the directory's flush puts on the disk,
  // as an index build's rename has.
  if (written && created && context.data_dir != nullptr) {
    (void)files.sync_dir(*context.data_dir);
  }
  BlockImage image;
  if (!prepare_block(memo, file, directory, f, image)) written = false;
  written = written && write_block(file, image);
  bool named = false;  // a directory naming the new block may be on the disk
  if (written && image.new_block) {
    // The block is on the disk before the directory names it.
    directory[f] = static_cast<int16_t>(image.number);
    named = true;
    written = write_directory(files, h, directory);
  }
  if (!written) undo_failed_save(file, directory, f, image, named);
  (void)files.unlock(h);
  files.close(h);

  std::memcpy(memo.directory, directory, sizeof directory);
  if (written) std::memcpy(memo.block, image.fresh, sizeof image.fresh);
  memo.edited_slot = -1;
  return written ? MemoSaveResult::kSaved : MemoSaveResult::kShortWrite;
}

}  // namespace veldor
