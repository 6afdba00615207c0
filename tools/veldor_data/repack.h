// What a pack does to the memo and index files beside the data files it replaces.
//
// Memos belong to record positions (file number and slot). A memo on a replaced data file
// goes with its record when that record is found again among the data files as they are
// after the pack: by its ID line (the registrant field) when that line is not empty and
// names one record before the pack and one after it, changed or not; otherwise byte for
// byte, at its old place when it is still there, else at the first place that holds the
// same bytes and no memo of its own. A memo that cannot be
// placed so is never left where another record would show it: the pack refuses, naming
// it, unless it was told to drop such memos.
//
// An index file holds a field of every record; one whose lines no longer match the data
// files after the pack is rewritten as the program's builder writes it from them. The
// memo file and the index files, like the data files, are replaced as part of the pack's
// transaction.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "store/memo.h"
#include "veldor_data/transaction.h"

namespace veldor::data_tool {

class Repack {
 public:
  // `written`: the data files the pack writes, by file number.
  Repack(Files& files, const std::string& dir, uint8_t database_id,
         const std::map<int, std::string>& written);
  ~Repack();
  Repack(const Repack&) = delete;
  Repack& operator=(const Repack&) = delete;

  // Reads the memo file (locking it until the end), the index files and the data files,
  // and decides. False when the pack must not go on; the reasons went to stderr and
  // nothing has been written.
  [[nodiscard]] bool plan(bool drop_memos);
  // Adds to the transaction the index files that would not match the new data files,
  // rebuilt from them, and the memo file with the memos moved and dropped as planned.
  // False after a message.
  [[nodiscard]] bool stage(Transaction& transaction);
  // The index files the commit rewrote, for the report.
  const std::vector<std::string>& stale_indexes() const { return stale_; }

 private:
  struct Memo {
    int file;
    int slot;
    char entry[kMemoEntrySize];
    std::string record;  // the record it belonged to; empty when there was none
    int to_file = -1;    // where it goes; -1 when it cannot be placed
    int to_slot = -1;
    bool by_id = false;  // its record was found by its ID line
  };

  [[nodiscard]] bool read_memos();
  // Data file `number` as the pack writes it (as_written) or as the directory holds it.
  [[nodiscard]] bool read_data_file(int number, bool as_written, std::string& bytes);
  std::string memo_text(const Memo& m) const;
  // The blocks the planned moves change, by data file number, with new blocks numbered
  // in `directory` as the program numbers them. False when no block number is left.
  [[nodiscard]] bool changed_blocks(int16_t directory[kMemoDirectoryEntries],
                                    std::map<int, std::string>& blocks) const;
  // Writes the new memo file into h: the old one's directory and blocks, the changed
  // blocks and the new directory laid over them.
  [[nodiscard]] bool write_memo_file(Handle h, const int16_t directory[kMemoDirectoryEntries],
                                     const std::map<int, std::string>& blocks);

  Files& files_;
  std::string dir_;
  uint8_t id_;
  const std::map<int, std::string>& written_;
  std::string memo_name_;
  Handle memo_handle_ = kNoHandle;
  off_t memo_size_ = 0;
  int16_t directory_[kMemoDirectoryEntries];
  std::map<int, std::string> blocks_;  // the blocks the directory names, by data file
  std::vector<Memo> memos_;        // the memos of the replaced data files
  std::vector<std::string> stale_;    // index files to rewrite
  std::vector<std::string> rebuilt_;  // their new bytes, in the same order
};

}  // namespace veldor::data_tool
