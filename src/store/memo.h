// Memo files: a directory of 500 little-endian signed 16-bit block numbers, then one
// 6000-byte block (100 entries of 60 bytes) per data file that has memos. Only the
// loaded block is kept in memory.
#pragma once

#include <cstdint>
#include <string>

namespace veldor {

struct Session;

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

  char* entry(int slot) { return block + slot * kMemoEntrySize; }
};

void load_memo_directory(Session& s);
void load_memo_block(Session& s, int file_number);
void save_memo_block(Session& s);

}  // namespace veldor
