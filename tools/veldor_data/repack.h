// What a pack does to the memo and index files beside the data files it replaces.
//
// Memos belong to record positions (file number and slot). A memo on a replaced data file
// goes with its record when that record is found again, byte for byte, among the data
// files as they are after the pack: at its old place when it is still there, else at the
// first place that holds the same bytes and no memo of its own. A memo that cannot be
// placed so is never left where another record would show it: the pack refuses, naming
// it, unless it was told to drop such memos.
//
// An index file holds a field of every record; one whose lines no longer match the data
// files after the pack is removed before they are written (the program builds it again).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "store/memo.h"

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
  // Before the data files are written: removes the index files that will not match them.
  [[nodiscard]] bool remove_stale_indexes();
  // After the data files are written: moves and drops the memos as planned.
  [[nodiscard]] bool move_memos();

 private:
  struct Memo {
    int file;
    int slot;
    char entry[kMemoEntrySize];
    std::string record;  // the record it belonged to; empty when there was none
    int to_file = -1;    // where it goes; -1 when it cannot be placed
    int to_slot = -1;
  };

  [[nodiscard]] bool read_memos();
  // Data file `number` as the pack writes it (as_written) or as the directory holds it.
  [[nodiscard]] bool read_data_file(int number, bool as_written, std::string& bytes);
  std::string memo_text(const Memo& m) const;

  Files& files_;
  std::string dir_;
  uint8_t id_;
  const std::map<int, std::string>& written_;
  std::string memo_name_;
  Handle memo_handle_ = kNoHandle;
  std::string memo_bytes_;
  std::vector<Memo> memos_;        // the memos of the replaced data files
  std::vector<std::string> stale_;  // index files to remove
};

}  // namespace veldor::data_tool
