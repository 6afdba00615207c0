// Memo files: a directory of 500 little-endian signed 16-bit block numbers, then one
// 6000-byte block (100 entries of 60 bytes) per data file that has memos. Only the
// loaded block is kept in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "store/data_file.h"

namespace veldor {

constexpr int kMemoDirectoryEntries = 500;
constexpr size_t kMemoDirectorySize = 1000;
constexpr size_t kMemoEntrySize = 60;
constexpr size_t kMemoBlockSize = 6000;
constexpr size_t kMemoMaxText = 58;

struct MemoState {
  std::string name;  // memo file name of the current database (dir + prefix + MEMO.VLD)
  int16_t directory[kMemoDirectoryEntries] = {};
  uint8_t loaded = 0;  // data file number + 1 of the block in memory, 0 for none
  char block[kMemoBlockSize] = {};
  // Slot of the entry the user edited last; a save puts only this entry into the file's
  // copy of the block, so memos saved meanwhile by another process survive. -1: none.
  // kNoEntryChanged: an edit that changed nothing; a save writes the file's block back as
  // it is.
  int edited_slot = -1;
  static constexpr int kNoEntryChanged = -2;

  char* entry(int slot) { return block + slot * kMemoEntrySize; }
  // The memo of an entry as it is shown and searched: its bytes up to its first zero
  // byte, at most 58 of them. The entry's stored bytes are never changed to make it so.
  std::string_view text(int slot) const;
  // text(slot) and a terminating zero byte into dest.
  void copy_text(int slot, char dest[kMemoMaxText + 1]) const;
  // Puts an edited memo (a text of at most 58 bytes) into the entry: its bytes and a zero
  // byte behind them; the entry's bytes behind that stay. A text equal to what the entry
  // shows already leaves the entry as stored. True when the entry changed.
  [[nodiscard]] bool put_edited(int slot, std::string_view edited);
};

// How a save ended. Nothing is shown: the screen that saved tells the user.
enum class MemoSaveResult : uint8_t {
  kSaved,       // the edited entry is in the file (or there was no block to save)
  kNotOpened,   // the file could not be opened or locked: nothing was written
  kShortWrite,  // a write failed; the file holds what it held before (see save_memo_block)
  kReplaced,    // the record's data file was replaced or changed since it was read:
                // nothing was written, and the record shown is no longer the file's
};

// What a save checks besides the memo file. The data directory's lock is held shared for
// the save (a repack and an index build hold it exclusively); nothing is written while the
// directory holds an unfinished repack, nor when the data file `data_file` is no longer
// the file `read_from` identifies (no check when the record was read from no file).
struct MemoSaveContext {
  const std::string* data_dir = nullptr;  // nullptr: no directory lock, no checks
  std::string data_file;                  // path of the record's data file
  std::optional<FileIdentity> read_from;  // that file's identity when the record was read
};

// Name of the memo file of a database: prefix + "MEMO.VLD" (no directory).
std::string memo_file_name(const char* prefix);

// Makes `name` (empty for no database) the memo file and reads its directory (every entry
// -1 when the file is missing, and behind a short read). Forgets the loaded block.
void load_memo_directory(MemoState& memo, Files& files, const std::string& name);
// Makes the block of data file `file_number` (0..99) the loaded one: all zero bytes, then
// filled from the file when the directory names a block, every byte as stored. Damaged
// directory entries give empty memos.
void load_memo_block(MemoState& memo, Files& files, int file_number);
// Forgets the loaded block, so that the next load_memo_block reads it afresh.
inline void forget_memo_block(MemoState& memo) { memo.loaded = 0; }
// The memo file of a database as load_memo_directory takes it: its name resolved in the
// data directory; empty for no database.
[[nodiscard]] inline std::string memo_file_path(const DatabaseFiles& db) {
  return db.prefix[0] == '\0' ? std::string()
                               : db.files.resolve(db.data_dir, memo_file_name(db.prefix));
}
// Writes the edited entry of the loaded block into the memo file, under an exclusive lock
// (and the checks of `context`), creating the file and assigning a block as needed
// (next_memo_block). After a short write a new block's directory entry is withdrawn and a
// rewritten block gets its old bytes back (withdrawn only when that fails too); the typed
// memo stays in memory until the block is loaded again. Afterwards no entry counts as
// edited.
[[nodiscard]] MemoSaveResult save_memo_block(MemoState& memo, Files& files,
                                             const MemoSaveContext& context = {});

// The number a new block gets: one more than the largest of all 500 directory entries.
// Entries that name blocks at or past the end of the file count too, so a new block never
// takes a number that another data file's entry already holds.
[[nodiscard]] int next_memo_block(const int16_t directory[kMemoDirectoryEntries]);
// True when a directory entry names a block of a file of `file_size` bytes: the block
// starts inside the file. Any other entry is damaged; a save replaces it with a new block.
[[nodiscard]] bool memo_entry_names_block(int entry, off_t file_size);

// Where block `block` of a memo file starts: behind the directory, one block after another.
[[nodiscard]] constexpr off_t memo_block_offset(int block) {
  return static_cast<off_t>(kMemoDirectorySize) + static_cast<off_t>(kMemoBlockSize) * block;
}

// Directory bytes (little-endian) to entries and back; missing bytes read as -1.
void decode_memo_directory(const unsigned char* bytes, size_t size,
                           int16_t directory[kMemoDirectoryEntries]);
void encode_memo_directory(const int16_t directory[kMemoDirectoryEntries],
                           unsigned char bytes[kMemoDirectorySize]);

}  // namespace veldor
