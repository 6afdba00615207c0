// Session: the whole state of one run of the program, owned by main and passed by
// reference to every handler. Its records are read with the store's calls on its members
// (data, memo, database_files()). The platform pieces are injected, so tests drive handlers
// with a scripted console and fake files.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "engine/hit_list.h"
#include "session/input.h"
#include "session/output.h"
#include "session/screens.h"
#include "engine/search_state.h"
#include "store/database.h"
#include "store/data_file.h"
#include "store/memo.h"

namespace veldor {

struct Session {
  Session(Console& c, Files& f) : console(c), files(f) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Console& console;
  Files& files;

  ScreenCode screen_state = SCREEN_MAIN_MENU;  // ScreenState
  ScreenCode return_screen = kNoScreen;        // ReturnScreen
  std::string data_dir;                     // DataDir: empty or ending in "/"
  std::string capture_name;                 // empty: no capture file
  Capture capture;
  uint16_t largest_count = 0;               // LargestCount
  uint8_t index_checked[kDatabaseCount + 1] = {};  // IndexChecked, by DatabaseId

  uint8_t database_id = kNoDatabase;                // DatabaseId
  uint16_t record_count[kDatabaseCount + 1] = {};   // record_count, by DatabaseId

  InputState input;
  DataFileState data;   // OpenDataFile and RecordBuffer
  MemoState memo;
  SearchForm form;
  HitList hits;

  const DatabaseInfo& database() const { return database_info(database_id); }
  // The files of the current database (no file exists for no database).
  DatabaseFiles database_files() { return {files, data_dir, database().prefix}; }
  uint16_t current_count() const { return record_count[database_id]; }
};

}  // namespace veldor
