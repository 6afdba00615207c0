// Start-up: the command line, record counts, result buffers, the capture file and the
// old-music check, in that order; then the screen loop.
#include "shell/startup.h"

#include <algorithm>
#include <cstdio>

#include "platform/name_match.h"
#include "session/input.h"
#include "session/output.h"
#include "session/quit.h"
#include "session/session.h"
#include "shell/startup_texts.h"
#include "store/catalogue.h"
#include "store/index_names.h"
#include "store/repack_record.h"

namespace veldor {

CommandLine parse_arguments(Session& s, const std::vector<std::string>& args) {
  CommandLine line = parse_command_line(args);
  s.data_dir = line.data_dir;
  s.capture_name = line.capture_name;
  return line;
}

namespace {

// True when the capture file name names one of the program's own files in the data
// directory: a data, memo or index file (letter case aside, as they are looked up), an
// index build's temporary file, or the record of an unfinished repack. Such a file would be read as data, or written or
// replaced under the capture, whether it exists yet or not.
bool names_own_file(Session& s) {
  const std::string& path = s.capture_name;
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || !s.files.same_directory(dir, s.data_dir)) return false;
  const std::string upper = upper_case_name(name);
  if (upper == kRepackRecordName) return true;
  for (uint8_t id = 1; id <= kDatabaseCount; ++id) {
    const DatabaseInfo& db = kDatabaseTable[id];
    if (upper == std::string(db.prefix) + "MEMO.VLD") return true;
    for (int n = 0; n <= kLastFileNumber; ++n) {
      if (upper == data_file_name(db.prefix, n)) return true;
    }
    for (int field = 1; field < db.field_count; ++field) {
      const std::string index = index_file_name(db.prefix, field);
      if (upper == index || name == "." + index + ".tmp") return true;
    }
  }
  return false;
}

// Creates the capture file, or ends the program with the message of what went wrong.
void open_capture(Session& s) {
  // Any entry counts, a dangling link included: nothing is ever written through one.
  if (s.files.entry_exists(s.capture_name) || names_own_file(s)) {
    // A directory here is most likely the data directory, written apart from its -P.
    if (s.files.is_directory(s.capture_name)) {
      std::fputs(capture_directory_message(s.capture_name).c_str(), stderr);
    }
    put_screen(s, format(texts::kCaptureExists, s.capture_name.c_str()));
    put_screen(s, texts::kCaptureChooseOther);
    end_program(s, 1);
  }
  const Handle handle = s.files.create_exclusive(s.capture_name);
  if (handle == kNoHandle) {
    put_screen(s, format(texts::kCaptureCannotOpen, s.capture_name.c_str()));
    end_program(s, 1);
  }
  s.capture.handle = handle;
  s.capture.pending.clear();
}

// Music data of the old layout in the current directory, without the new layout beside it.
void check_old_music(Session& s) {
  if (!s.files.regular_exists("", "MUSI0000.VLD") || s.files.regular_exists("", "MUS_0000.VLD")) {
    return;
  }
  put_screen(s, texts::kOldMusicWarning);
  put_screen(s, texts::kOldMusicReplace);
  put_screen(s, texts::kPressAnyKey);
  wait_for_key(s);
}

}  // namespace

void run_program(Session& s, const std::vector<std::string>& args) {
  const CommandLine line = parse_arguments(s, args);
  if (line.action == CommandAction::kInvalid) {
    put_screen(s, texts::kInvalidParameter);
    end_program(s, 1);
  }
  // A directory that cannot be read would show every database empty, as if it held no
  // data; an empty directory is no error.
  const Handle dir = s.files.open_directory(s.data_dir);
  if (dir == kNoHandle) {
    put_screen(s, format(texts::kDataDirCannotOpen, line.data_dir_shown.c_str()));
    end_program(s, 1);
  }
  s.files.close(dir);
  scan_databases(s.files, s.data_dir, s.record_count);
  s.largest_count = *std::max_element(s.record_count + 1, s.record_count + kDatabaseCount + 1);
  if (!s.hits.allocate(s.largest_count)) {
    put_screen(s, texts::kOutOfMemory);
    end_program(s, 1);
  }
  if (!s.capture_name.empty()) open_capture(s);

  s.screen_state = SCREEN_MAIN_MENU;
  s.data.open_number = 0;
  s.memo.loaded = 0;
  s.hits.owner = kNoDatabase;
  std::fill(std::begin(s.index_checked), std::end(s.index_checked), 0);

  check_old_music(s);
  run_dispatcher(s);
}

}  // namespace veldor
