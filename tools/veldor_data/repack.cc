// Memo and index files across a pack (see repack.h).
#include "veldor_data/repack.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>
#include <unordered_map>

#include "store/index_names.h"
#include "platform/encoding.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/record_format.h"
#include "veldor_data/tool.h"

namespace veldor::data_tool {
namespace {

// One number for a place, ascending by file and then by slot; plan() takes it apart again by
// division and remainder.
int position(int file, int slot) { return file * static_cast<int>(kRecordsPerFile) + slot; }

// File 3, slot 7 gives "[0307]".
std::string serial(int file, int slot) {
  char text[16];
  std::snprintf(text, sizeof text, "[%02d%02d]", file, slot);
  return text;
}

// The first line of a record, as UTF-8: its title or name.
std::string first_line(const std::string& record) {
  // A record without a CR is taken whole, as find() then returns npos.
  return sjis_to_utf8(record.substr(0, record.find('\r')));
}

// The record line that names a record for good: its ID line (the registrant field, shown
// as ＩＤ), or -1 for a database without one.
int id_line_number(uint8_t database_id) {
  const DatabaseInfo& layout = kDatabaseTable[database_id];
  for (int i = 0; i < layout.field_lines; ++i) {
    if (std::strcmp(layout.field_names[i], "registrant") == 0) return i;
  }
  return -1;
}

// A record's ID line, without its line end; empty when the record ends before it.
std::string id_line(std::string_view record, int n) {
  size_t start = 0;
  for (int line = 0; n >= 0 && start < record.size(); ++line) {
    if (record.substr(start, 2) == "--") break;
    size_t end = record.find('\n', start);
    if (end == std::string_view::npos) end = record.size();
    if (line == n) {
      std::string_view text = record.substr(start, end - start);
      if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
      return std::string(text);
    }
    start = end + 1;
  }
  return {};
}

// How many records hold each ID line, and where the last one stands.
struct IdPlaces {
  std::unordered_map<std::string, std::pair<int, int>> by_id;  // count, position
  void add(const std::string& id, int at) {
    if (id.empty()) return;
    auto& [count, place] = by_id[id];
    ++count;
    place = at;
  }
  // The one position that holds `id`, or -1 when none or several do.
  int unique(const std::string& id) const {
    const auto it = by_id.find(id);
    return it != by_id.end() && it->second.first == 1 ? it->second.second : -1;
  }
};

// An index file of the database and the lines the data files must give it.
struct IndexCheck {
  std::string name;
  int field;
  std::vector<std::string> lines;  // without their CR LF
  bool stale = false;
  std::string rebuilt;  // what the builder makes of the new data files
};

}  // namespace

Repack::Repack(Files& files, const std::string& dir, uint8_t database_id,
               const std::map<int, std::string>& written)
    : files_(files), dir_(dir), id_(database_id), written_(written) {}

// The lock ends here, so the object has to live until move_memos() is done. This also covers the
// early failures in read_memos(), where the file is open but could not be locked or read.
Repack::~Repack() {
  if (memo_handle_ == kNoHandle) return;
  (void)files_.unlock(memo_handle_);
  files_.close(memo_handle_);
}

bool Repack::read_data_file(int number, bool as_written, std::string& bytes) {
  const auto it = written_.find(number);
  if (as_written && it != written_.end()) {
    bytes = it->second;
    return true;
  }
  const std::string name = data_file_name(kDatabaseTable[id_].prefix, number);
  if (data_tool::read_data_file(files_, files_.resolve(dir_, name), bytes)) return true;
  std::fprintf(stderr, "%s%s: cannot be read; nothing written\n", dir_.c_str(), name.c_str());
  return false;
}

std::string Repack::memo_text(const Memo& m) const {
  // The text may fill its whole room without a closing NUL, so the length is bounded by
  // kMemoMaxText.
  return sjis_to_utf8(std::string(m.entry, strnlen(m.entry, kMemoMaxText)));
}

// The memos of the data files being replaced, read under an exclusive lock that is held
// until the pack ends, so that no memo saved meanwhile is lost. Only the directory and the
// blocks it names are read, as the program reads them: bytes behind a short block read as
// zeros, and an entry naming a block that does not start inside the file names none.
bool Repack::read_memos() {
  for (int16_t& entry : directory_) entry = -1;
  const std::string name = memo_file_name(kDatabaseTable[id_].prefix);
  if (!files_.regular_exists(dir_, name)) return true;
  memo_name_ = files_.resolve(dir_, name);
  memo_handle_ = files_.open_read_write(memo_name_);
  if (memo_handle_ == kNoHandle) {
    std::fprintf(stderr, "%s: cannot be opened for writing; nothing written\n",
                 memo_name_.c_str());
    return false;
  }
  // As the program's memo saves: a memo file that cannot be locked is not written.
  if (lock_waiting(files_, memo_handle_, memo_name_) != 0) {
    std::fprintf(stderr, "%s: cannot be locked; nothing written\n", memo_name_.c_str());
    return false;
  }
  memo_size_ = files_.size(memo_handle_);
  unsigned char bytes[kMemoDirectorySize];
  const IoResult got = files_.read_at(memo_handle_, bytes, sizeof bytes, 0);
  if (memo_size_ < 0 || got.error != 0) {
    std::fprintf(stderr, "%s: cannot be read; nothing written\n", memo_name_.c_str());
    return false;
  }
  decode_memo_directory(bytes, static_cast<size_t>(got.bytes), directory_);
  for (int file = 0; file < static_cast<int>(kRecordsPerFile); ++file) {
    if (!memo_entry_names_block(directory_[file], memo_size_)) continue;
    std::string block(kMemoBlockSize, '\0');
    const IoResult read = files_.read_at(memo_handle_, block.data(), block.size(),
                                         memo_block_offset(directory_[file]));
    if (read.error != 0) {
      std::fprintf(stderr, "%s: cannot be read; nothing written\n", memo_name_.c_str());
      return false;
    }
    blocks_.emplace(file, std::move(block));
  }
  for (const auto& replaced : written_) {
    const int file = replaced.first;
    const auto block = blocks_.find(file);
    if (block == blocks_.end()) continue;
    for (int slot = 0; slot < static_cast<int>(kRecordsPerFile); ++slot) {
      Memo m{file, slot, {}, {}};
      block->second.copy(m.entry, kMemoEntrySize, kMemoEntrySize * slot);
      if (m.entry[0] != '\0') memos_.push_back(m);
    }
  }
  return true;
}

bool Repack::plan(bool drop_memos) {
  const char* prefix = kDatabaseTable[id_].prefix;
  std::vector<int> numbers;  // the data files after the pack, ascending
  std::set<int> existing;    // the data files before it
  for (int n = 0; n <= kLastFileNumber; ++n) {
    const bool exists = files_.regular_exists(dir_, data_file_name(prefix, n));
    if (exists) existing.insert(n);
    if (exists || written_.count(n)) numbers.push_back(n);
  }
  if (!read_memos()) return false;

  // The records the memos belonged to.
  for (int file : existing) {
    if (!written_.count(file)) continue;
    bool any = false;
    for (const Memo& m : memos_) any = any || m.file == file;
    if (!any) continue;
    std::string bytes;
    if (!read_data_file(file, false, bytes)) return false;
    int32_t offsets[kRecordsPerFile];
    parse_header(bytes.data(), std::min(bytes.size(), kHeaderSize), offsets);
    for (Memo& m : memos_) {
      if (m.file == file) m.record = std::string(record_text(bytes, offsets, m.slot));
    }
  }
  // The ID lines of the records as they are, to find a changed record again by its ID
  // line when that line names one record before the pack and one after it.
  const int id_at = id_line_number(id_);
  IdPlaces old_ids;
  IdPlaces new_ids;
  const bool by_id = id_at >= 0 && !memos_.empty();
  for (int file : existing) {
    if (!by_id) break;
    std::string bytes;
    if (!read_data_file(file, false, bytes)) return false;
    int32_t offsets[kRecordsPerFile];
    parse_header(bytes.data(), std::min(bytes.size(), kHeaderSize), offsets);
    for (int slot = 0; slot < static_cast<int>(kRecordsPerFile); ++slot) {
      old_ids.add(id_line(record_text(bytes, offsets, slot), id_at), position(file, slot));
    }
  }
  // Places that keep a memo of their own: those of the data files the pack leaves alone.
  std::set<int> taken;
  for (const auto& [file, block] : blocks_) {
    if (written_.count(file)) continue;
    for (int slot = 0; slot < static_cast<int>(kRecordsPerFile); ++slot) {
      if (block[kMemoEntrySize * slot] != '\0') taken.insert(position(file, slot));
    }
  }

  std::vector<IndexCheck> indexes;
  const long records = static_cast<long>(numbers.size() * kRecordsPerFile);
  for (int field = 1; field < kDatabaseTable[id_].field_count && field < 16; ++field) {
    IndexCheck index{index_file_name(prefix, field), field, {}, false, {}};
    if (!files_.regular_exists(dir_, index.name)) continue;
    std::string bytes;
    if (!read_whole_file(files_, files_.resolve(dir_, index.name), bytes,
                         longest_index_file(records))) {
      index.stale = true;  // unreadable or too long: it cannot be shown to match
    } else {
      std::vector<std::string> faults;
      const std::vector<std::string_view> lines = index_file_lines(bytes, records, &faults);
      index.lines.assign(lines.begin(), lines.end());
      index.stale = !faults.empty();
    }
    indexes.push_back(std::move(index));
  }

  // One pass over the data files as they will be: where each wanted record stands now,
  // and whether each index file still holds their fields.
  std::unordered_map<std::string, std::vector<int>> places;
  for (const Memo& m : memos_) {
    if (!m.record.empty()) places.emplace(m.record, std::vector<int>());
  }
  const bool needs_pass = !places.empty() || by_id || !indexes.empty();
  for (IndexCheck& index : indexes) index.rebuilt = std::to_string(records) + "\r\n";
  for (size_t j = 0; needs_pass && j < numbers.size(); ++j) {
    std::string bytes;
    if (!read_data_file(numbers[j], true, bytes)) return false;
    if (!places.empty() || by_id) {
      int32_t offsets[kRecordsPerFile];
      parse_header(bytes.data(), std::min(bytes.size(), kHeaderSize), offsets);
      for (int slot = 0; slot < static_cast<int>(kRecordsPerFile); ++slot) {
        const std::string_view record = record_text(bytes, offsets, slot);
        if (by_id) new_ids.add(id_line(record, id_at), position(numbers[j], slot));
        const auto it = places.find(std::string(record));
        if (it != places.end()) it->second.push_back(position(numbers[j], slot));
      }
    }
    for (IndexCheck& index : indexes) {
      const std::vector<std::string> want =
          index_lines_of_data_file(bytes, static_cast<uint16_t>(index.field - 1));
      for (size_t r = 0; r < want.size(); ++r) {
        index.stale = index.stale || index.lines[1 + j * kRecordsPerFile + r] != want[r];
        index.rebuilt += want[r];
        index.rebuilt += "\r\n";
      }
    }
  }
  for (IndexCheck& index : indexes) {
    if (!index.stale) continue;
    stale_.push_back(files_.resolve(dir_, index.name).substr(dir_.size()));
    rebuilt_.push_back(std::move(index.rebuilt));
  }

  // A memo whose record's ID line names one record before and one after goes with that
  // record, changed or not. Of the others, those whose record is still in its place
  // stay, and the rest take the first free place that holds the same record.
  for (Memo& m : memos_) {
    if (m.record.empty() || !by_id) continue;
    const std::string id = id_line(m.record, id_at);
    const int to = old_ids.unique(id) >= 0 ? new_ids.unique(id) : -1;
    if (to < 0 || taken.count(to)) continue;
    taken.insert(to);
    m.to_file = to / static_cast<int>(kRecordsPerFile);
    m.to_slot = to % static_cast<int>(kRecordsPerFile);
    m.by_id = true;
  }
  for (Memo& m : memos_) {
    if (m.record.empty() || m.to_file >= 0) continue;
    const std::vector<int>& at = places[m.record];
    if (std::find(at.begin(), at.end(), position(m.file, m.slot)) != at.end()) {
      m.to_file = m.file;
      m.to_slot = m.slot;
      taken.insert(position(m.file, m.slot));
    }
  }
  for (Memo& m : memos_) {
    if (m.record.empty() || m.to_file >= 0) continue;
    for (int p : places[m.record]) {
      if (taken.count(p)) continue;
      taken.insert(p);
      m.to_file = p / static_cast<int>(kRecordsPerFile);
      m.to_slot = p % static_cast<int>(kRecordsPerFile);
      break;
    }
  }

  const std::string memo_file = memo_name_.substr(memo_name_.rfind('/') + 1);
  int unplaced = 0;
  for (const Memo& m : memos_) {
    if (m.to_file >= 0) continue;
    ++unplaced;
    const std::string what =
        m.record.empty() ? "there was no record there"
                         : "its record (" + first_line(m.record) +
                               ") is not in the new data files unchanged";
    std::fprintf(stderr, "%s: %sthe memo \"%s\" of %s: %s\n", memo_file.c_str(),
                 drop_memos ? "dropped: " : "", memo_text(m).c_str(),
                 serial(m.file, m.slot).c_str(), what.c_str());
  }
  if (unplaced > 0 && !drop_memos) {
    std::fprintf(stderr,
                 "%s: %d memos cannot go with their records; refused, nothing written "
                 "(--drop-memos drops them)\n",
                 memo_file.c_str(), unplaced);
    return false;
  }
  for (const Memo& m : memos_) {
    if (m.to_file < 0 || (m.to_file == m.file && m.to_slot == m.slot)) continue;
    std::fprintf(stderr, "%s: the memo \"%s\" moves from %s to %s with its record%s\n",
                 memo_file.c_str(), memo_text(m).c_str(), serial(m.file, m.slot).c_str(),
                 serial(m.to_file, m.to_slot).c_str(), m.by_id ? ", found by its ID line" : "");
  }
  return true;
}

bool Repack::changed_blocks(int16_t directory[kMemoDirectoryEntries],
                            std::map<int, std::string>& blocks) const {
  std::memcpy(directory, directory_, sizeof directory_);
  bool numbered = true;
  auto block_of = [&](int file) -> std::string& {
    auto it = blocks.find(file);
    if (it != blocks.end()) return it->second;
    const auto old = blocks_.find(file);
    if (old == blocks_.end()) {
      const int number = next_memo_block(directory);
      numbered = numbered && number <= INT16_MAX;
      directory[file] = static_cast<int16_t>(number);
    }
    std::string bytes = old != blocks_.end() ? old->second : std::string(kMemoBlockSize, '\0');
    return blocks.emplace(file, std::move(bytes)).first->second;
  };
  for (const Memo& m : memos_) {
    if (m.to_file == m.file && m.to_slot == m.slot) continue;
    std::memset(block_of(m.file).data() + kMemoEntrySize * m.slot, 0, kMemoEntrySize);
  }
  for (const Memo& m : memos_) {
    if (m.to_file < 0 || (m.to_file == m.file && m.to_slot == m.slot)) continue;
    std::memcpy(block_of(m.to_file).data() + kMemoEntrySize * m.to_slot, m.entry, kMemoEntrySize);
  }
  return numbered;
}

bool Repack::write_memo_file(Handle h, const int16_t directory[kMemoDirectoryEntries],
                             const std::map<int, std::string>& blocks) {
  // The old file as far as any directory entry names a block of it: bytes behind the
  // last such block are no memo's.
  off_t extent = std::min<off_t>(memo_size_, static_cast<off_t>(kMemoDirectorySize));
  for (int16_t entry : directory_) {
    if (!memo_entry_names_block(entry, memo_size_)) continue;
    extent = std::max(extent, std::min(memo_size_, memo_block_offset(entry + 1)));
  }
  std::string chunk(kMemoBlockSize * 16, '\0');
  for (off_t at = 0; at < extent;) {
    const size_t want =
        static_cast<size_t>(std::min<off_t>(extent - at, static_cast<off_t>(chunk.size())));
    const IoResult got = files_.read_at(memo_handle_, chunk.data(), want, at);
    if (got.bytes <= 0) return false;
    const IoResult put = files_.write_at(h, chunk.data(), static_cast<size_t>(got.bytes), at);
    if (put.bytes != got.bytes) return false;
    at += got.bytes;
  }
  for (const auto& [file, block] : blocks) {
    const IoResult put =
        files_.write_at(h, block.data(), block.size(), memo_block_offset(directory[file]));
    if (put.bytes != static_cast<ssize_t>(block.size())) return false;
  }
  unsigned char bytes[kMemoDirectorySize];
  encode_memo_directory(directory, bytes);
  return files_.write_at(h, bytes, sizeof bytes, 0).bytes == static_cast<ssize_t>(sizeof bytes);
}

// The memo file is written anew beside the old one, with the memos moved as planned, and
// replaces it at the commit together with the data files.
bool Repack::stage(Transaction& transaction) {
  // A stale index file is replaced by the one the builder makes of the new data files.
  for (size_t i = 0; i < stale_.size(); ++i) {
    if (!transaction.stage(stale_[i], rebuilt_[i])) return false;
  }
  bool changes = false;
  for (const Memo& m : memos_) changes = changes || m.to_file != m.file || m.to_slot != m.slot;
  if (!changes) return true;
  int16_t directory[kMemoDirectoryEntries];
  std::map<int, std::string> blocks;
  if (!changed_blocks(directory, blocks)) {
    std::fprintf(stderr, "%s: no memo block number is left; nothing written\n",
                 memo_name_.c_str());
    return false;
  }
  return transaction.stage(memo_name_.substr(dir_.size()),
                           [&](Handle h) { return write_memo_file(h, directory, blocks); });
}

}  // namespace veldor::data_tool
