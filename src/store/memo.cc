// Memo files. The directory maps data file numbers to block numbers; a block holds the
// 100 memo entries of one data file. Saving works on a fresh copy of the file's directory
// and block under an exclusive lock, so two programs saving memos lose neither.
#include "store/memo.h"

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "session/input.h"
#include "session/output.h"
#include "session/quit.h"
#include "session/session.h"
#include "store/memo_texts.h"

namespace veldor {
namespace {

constexpr off_t kBlockStart = static_cast<off_t>(kMemoDirectorySize);
constexpr int kNoBlock = -1;

off_t block_offset(int block) { return kBlockStart + static_cast<off_t>(kMemoBlockSize) * block; }

bool valid_file_number(int f) { return f >= 0 && f < 100; }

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
  files.read_at(h, block, kMemoBlockSize, block_offset(number));
}

// An entry names a block only when the block starts inside the file; anything else is a
// damaged entry, which a save replaces and never writes through.
bool names_block(int entry, off_t file_size) {
  return entry >= 0 && block_offset(entry) < file_size;
}

// The block number a new block gets: the largest of all 500 entries, plus 1. Entries that
// name blocks at or past the end of the file count too, so a new block never takes a
// number that another data file's entry already holds.
int next_block_number(const int16_t directory[kMemoDirectoryEntries]) {
  int largest = -1;
  for (int i = 0; i < kMemoDirectoryEntries; ++i) {
    if (directory[i] > largest) largest = directory[i];
  }
  return largest + 1;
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

// Opens the memo file for a save and takes its exclusive lock. A file that the program
// holding the lock before removed (it had created the file, and its save failed) has no
// name any more: it is let go and the name opened afresh. kNoHandle when the file cannot
// be opened or locked.
Handle open_locked(Files& files, const std::string& name, bool* created) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const Handle h = open_for_save(files, name, created);
    if (h == kNoHandle) return kNoHandle;
    if (files.lock_exclusive(h) != 0) {
      files.close(h);
      return kNoHandle;
    }
    if (files.links(h) != 0) return h;
    (void)files.unlock(h);
    files.close(h);
  }
  return kNoHandle;
}

// Puts the memo file back as it was before a failed save: gone when the save created it,
// else at its earlier length, so nothing of a half-written block stays behind the last
// whole block.
void undo_growth(Files& files, Handle h, const std::string& name, bool created,
                 off_t earlier_size) {
  if (created) {
    (void)files.remove(name);
  } else if (earlier_size >= 0 && files.size(h) > earlier_size &&
             files.truncate(h, earlier_size) == 0) {
    (void)files.sync(h);
  }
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

void MemoState::put_edited(int slot, std::string_view edited) {
  if (edited.size() > kMemoMaxText) edited = edited.substr(0, kMemoMaxText);
  if (edited == text(slot)) return;
  char* at = entry(slot);
  std::memcpy(at, edited.data(), edited.size());
  at[edited.size()] = '\0';
}

void load_memo_directory(Session& s) {
  MemoState& memo = s.memo;
  memo.loaded = 0;
  memo.edited_slot = -1;
  memo.name.clear();
  Handle h = kNoHandle;
  if (s.database_id >= 1 && s.database_id <= kDatabaseCount) {
    memo.name = s.files.resolve(s.data_dir, std::string(s.database().prefix) + "MEMO.VLD");
    h = s.files.open_read(memo.name);
  }
  if (h == kNoHandle) {
    for (int16_t& entry : memo.directory) entry = kNoBlock;
    return;
  }
  read_directory(s.files, h, memo.directory);
  s.files.close(h);
}

void load_memo_block(Session& s, int file_number) {
  MemoState& memo = s.memo;
  if (!valid_file_number(file_number)) return;
  if (memo.loaded == file_number + 1) return;
  memo.loaded = static_cast<uint8_t>(file_number + 1);
  memo.edited_slot = -1;
  std::memset(memo.block, 0, sizeof memo.block);
  const int number = memo.directory[file_number];
  if (number >= 0 && !memo.name.empty()) {
    Handle h = s.files.open_read(memo.name);
    if (h != kNoHandle) {
      read_block(s.files, h, number, memo.block);
      s.files.close(h);
    }
  }
}

void save_memo_block(Session& s) {
  MemoState& memo = s.memo;
  if (memo.loaded == 0 || memo.name.empty()) return;
  const int f = memo.loaded - 1;
  Files& files = s.files;
  bool created = false;
  const Handle h = open_locked(files, memo.name, &created);
  if (h == kNoHandle) {
    // Nothing was written (a read-only file or directory, a link, no descriptor left, a
    // lock that cannot be had): say so, as for a full disk, and show the memos as the
    // file holds them.
    end_if_signalled(s);  // a lock wait cut short by a signal
    memo.edited_slot = -1;
    put_screen(s, texts::kMemoDiskFull);
    wait_for_key(s);
    load_memo_directory(s);
    load_memo_block(s, f);
    return;
  }
  const off_t earlier_size = files.size(h);

  bool written = true;
  bool restored = false;  // a failed rewrite of an existing block was undone
  int16_t directory[kMemoDirectoryEntries];
  read_directory(files, h, directory);  // bytes the file lacks read as -1
  if (files.size(h) < static_cast<off_t>(kMemoDirectorySize)) {
    // A new (or cut short) file gets its whole directory first, so no moment leaves zero
    // bytes there: zeros would name block 0 for every data file.
    written = write_directory(files, h, directory);
  }

  // The file's own copy of the block, with only the edited entry (or, when no entry is
  // known to be edited, the whole block in memory) laid over it.
  char fresh[kMemoBlockSize];
  const off_t file_size = files.size(h);
  int number = directory[f];
  const bool new_block = !names_block(number, file_size);
  if (new_block) {
    number = next_block_number(directory);
    if (number > INT16_MAX) written = false;  // no block number left
    std::memset(fresh, 0, sizeof fresh);
  } else {
    read_block(files, h, number, fresh);
  }
  // The bytes this save changes, as the file held them, to put back if the write fails.
  const bool one_entry = memo.edited_slot >= 0 && memo.edited_slot < 100;
  const size_t changed_at = one_entry ? static_cast<size_t>(memo.edited_slot) * kMemoEntrySize : 0;
  const size_t changed_size = one_entry ? kMemoEntrySize : kMemoBlockSize;
  char before[kMemoBlockSize];
  std::memcpy(before, fresh + changed_at, changed_size);
  if (one_entry) {
    std::memcpy(fresh + changed_at, memo.entry(memo.edited_slot), kMemoEntrySize);
  } else {
    std::memcpy(fresh, memo.block, sizeof fresh);
  }

  if (written) {
    IoResult put = files.write_at(h, fresh, sizeof fresh, block_offset(number));
    written = put.bytes == static_cast<ssize_t>(sizeof fresh) && files.sync(h) == 0;
  }
  bool named = false;  // a directory naming the new block may be on the disk
  if (written && new_block) {
    // The block is on the disk before the directory names it.
    directory[f] = static_cast<int16_t>(number);
    named = true;
    written = write_directory(files, h, directory);
  }
  if (!written && !new_block) {
    // The block was in the file whole before this save and holds the data file's other
    // memos: put the changed bytes back and keep it, so no memo saved before is lost.
    IoResult put = files.write_at(h, before, changed_size, block_offset(number) + changed_at);
    restored = put.bytes == static_cast<ssize_t>(changed_size) && files.sync(h) == 0;
  }
  if (!written && !restored) {
    // Withdraw the entry before waiting for the key: the directory must not name a block
    // that was not written completely, even if the program ends at the key.
    directory[f] = kNoBlock;
    if (write_directory(files, h, directory)) named = false;
  }
  // The file goes back to what it was, unless a directory that could not be withdrawn
  // names the new block: then the block stays whole behind it.
  if (!written && (created || !named)) undo_growth(files, h, memo.name, created, earlier_size);
  (void)files.unlock(h);
  files.close(h);

  std::memcpy(memo.directory, directory, sizeof directory);
  if (written) {
    std::memcpy(memo.block, fresh, sizeof fresh);
  } else {
    // The typed memo stays in memory until the block is loaded again.
    put_screen(s, texts::kMemoDiskFull);
    wait_for_key(s);
  }
  memo.edited_slot = -1;
}

}  // namespace veldor
