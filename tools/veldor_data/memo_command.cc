// memo: a record's memo printed, set or cleared from the command line. A memo is written
// by the program's own save (the memo file's lock, the directory's lock shared, and the
// check that the record's data file is still the one that was read), after an unfinished
// repack of the directory was finished, as every command that writes does.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/memo.h"
#include "veldor_data/arguments.h"
#include "veldor_data/tool.h"
#include "veldor_data/transaction.h"

namespace veldor::data_tool {

const char kMemoUsage[] =
    "  veldor-data memo --db NAME [--set TEXT | --clear] SERIAL DIR\n"
    "      Prints the memo of the record SERIAL (four digits: file number and slot,\n"
    "      as search prints it); --set writes TEXT (at most 58 bytes in Shift-JIS)\n"
    "      and --clear empties it, through the program's own memo save. Exit status\n"
    "      0 done (printing: the record has a memo), 1 no memo or not written, 2 an\n"
    "      error.\n";

namespace {

int error(const std::string& message) { return command_error("memo", message); }

struct MemoArguments {
  std::string db;
  bool set = false;
  bool clear = false;
  std::string text;  // UTF-8, for --set
  std::vector<std::string> positional;
};

bool memo_takes_value(std::string_view name) { return name == "--db" || name == "--set"; }

// Returns -1 when the arguments were read, else the exit status.
int parse(int argc, char** argv, MemoArguments& m) {
  for (const Argument& a :
       read_arguments(std::vector<std::string>(argv, argv + argc), memo_takes_value)) {
    if (a.kind == Argument::Kind::kWord) {
      m.positional.push_back(a.text);
    } else if (a.kind == Argument::Kind::kEndOfOptions) {
      continue;
    } else if ((a.name == "-h" || a.name == "--help") && !a.inline_value) {
      std::fputs(kMemoUsage, stdout);
      return kDone;
    } else if (a.name == "--clear") {
      if (a.inline_value) return error("--clear takes no value");
      m.clear = true;
    } else if (!memo_takes_value(a.name)) {
      return error("unknown option " + a.text);
    } else if (a.missing_value) {
      return error(a.name + " needs a value");
    } else if (a.name == "--db") {
      m.db = a.value;
    } else {
      m.set = true;
      m.text = a.value;
    }
  }
  return -1;
}

// The serial as four digits, or "[ffrr]" as the program shows it; false when it is none.
bool parse_serial(std::string text, int* file, int* slot) {
  if (text.size() == 6 && text.front() == '[' && text.back() == ']') text = text.substr(1, 4);
  if (text.size() != 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *file = std::stoi(text.substr(0, 2));
  *slot = std::stoi(text.substr(2, 2));
  return true;
}

// The memo as Shift-JIS bytes the program would store; false after a message.
bool memo_bytes(const std::string& utf8, std::string& sjis) {
  size_t bad = 0;
  if (!utf8_to_sjis(utf8, sjis, &bad)) {
    error("--set: invalid UTF-8 or a character without a Shift-JIS (CP932) form at byte " +
          std::to_string(bad + 1));
    return false;
  }
  for (unsigned char c : sjis) {
    if (c < 0x20 || c == 0x7F) {
      char message[96];
      std::snprintf(message, sizeof message,
                    "--set: control byte 0x%02X; a memo never holds one (the program's memo "
                    "entry does not take it)", c);
      error(message);
      return false;
    }
  }
  if (sjis.size() > kMemoMaxText) {
    error("--set: the memo is " + std::to_string(sjis.size()) + " bytes in Shift-JIS; a memo "
          "holds at most " + std::to_string(kMemoMaxText));
    return false;
  }
  return true;
}

// What the screens show of a stored memo: control bytes as "?".
std::string shown(std::string_view sjis) {
  std::string text(sjis);
  for (char& c : text) {
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) c = '?';
  }
  return sjis_to_utf8(text);
}

}  // namespace

int memo_command(Files& files, int argc, char** argv) {
  MemoArguments a;
  if (const int status = parse(argc, argv, a); status >= 0) return status;
  const uint8_t id = database_by_name(a.db);
  if (id == kNoDatabase) return unknown_database("memo", a.db);
  if (a.set && a.clear) return error("--set and --clear together");
  if (a.positional.size() != 2) return error("needs a serial and a data directory");
  int file = 0;
  int slot = 0;
  if (!parse_serial(a.positional[0], &file, &slot)) {
    return error("no serial: " + a.positional[0] + " (four digits, file number and slot: 0102)");
  }
  std::string dir;
  if (!existing_dir(files, "memo", a.positional[1], dir)) return kCannotRun;
  const bool writes = a.set || a.clear;
  std::string text;
  if (a.set && !memo_bytes(a.text, text)) return kCannotRun;

  if (writes) {
    // An unfinished repack is finished first; the lock is let go before the save, which
    // takes it shared.
    DirectoryLock lock(files, dir);
    if (!lock.lock() || !finish_unfinished_repack(files, dir)) return kFaults;
  } else if (const int status = check_readable_directory(files, dir, "memo")) {
    return status;
  }

  const char* prefix = kDatabaseTable[id].prefix;
  const std::string data_name = data_file_name(prefix, file);
  // The record's data file, read as the reader reads it: its identity is what the save
  // checks under the memo file's lock.
  const OpenedFile data = files.open_found(dir, data_name);
  std::optional<FileIdentity> read_from;
  if (data.handle != kNoHandle) {
    read_from = files.identity(data.handle);
    files.close(data.handle);
  } else if (data.found) {
    std::fprintf(stderr, "veldor-data memo: %s%s: cannot be read: %s\n", dir.c_str(),
                 data_name.c_str(), std::strerror(errno));
    return kFaults;
  } else if (writes) {
    return error(dir + data_name + ": no such data file, so no record " + a.positional[0]);
  }

  MemoState memo;
  load_memo_directory(memo, files, files.resolve(dir, memo_file_name(prefix)));
  load_memo_block(memo, files, file);
  if (!writes) {
    const std::string_view stored = memo.text(slot);
    if (stored.empty()) return kFaults;
    std::printf("%s\n", shown(stored).c_str());
    if (std::fflush(stdout) != 0) {
      std::fprintf(stderr, "veldor-data memo: cannot write the output: %s\n", std::strerror(errno));
      output_failure_said();
      return kCannotRun;
    }
    return kDone;
  }
  memo.edited_slot = memo.put_edited(slot, text) ? slot : MemoState::kNoEntryChanged;
  MemoSaveContext context{&dir, files.resolve(dir, data_name), read_from};
  switch (save_memo_block(memo, files, context)) {
    case MemoSaveResult::kSaved:
      return kDone;
    case MemoSaveResult::kNotOpened:
      std::fprintf(stderr, "veldor-data memo: %s: cannot be opened or locked for writing; "
                           "nothing written\n", memo.name.c_str());
      return kFaults;
    case MemoSaveResult::kShortWrite:
      std::fprintf(stderr, "veldor-data memo: %s: a write failed (%s); the file holds what it "
                           "held\n", memo.name.c_str(), std::strerror(errno));
      return kFaults;
    case MemoSaveResult::kReplaced:
      std::fprintf(stderr, "veldor-data memo: %s%s was replaced while the memo was saved, or a "
                           "repack is unfinished; nothing written\n", dir.c_str(), data_name.c_str());
      return kFaults;
  }
  return kFaults;
}


}  // namespace veldor::data_tool
