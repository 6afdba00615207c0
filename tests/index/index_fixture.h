// Fixtures of the index tests: data files in the program's format built from record
// lines, and a Session on a temporary data directory with a scripted console and files
// that can be made to fail.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "session/session.h"
#include "support/faulty_files.h"
#include "support/scripted_console.h"
#include "support/temp_dir.h"

namespace veldor::testing {

// A record: its lines joined with CR LF, then the terminator line.
inline std::string record_text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text + "--\r\n";
}

// A data file: the 1000-byte header of right-aligned offsets + 1, then the records.
// Fewer than 100 records leave the remaining slots pointing at the end of the file.
inline std::string data_file_bytes(const std::vector<std::string>& records) {
  std::string header(1000, ' ');
  std::string body;
  for (int slot = 0; slot < 100; ++slot) {
    char field[16];
    snprintf(field, sizeof field, "%8zu", 1000 + body.size() + 1);
    header.replace(static_cast<size_t>(slot) * 8, 8, field);
    if (slot < static_cast<int>(records.size())) body += records[slot];
  }
  return header + body;
}

inline std::string data_name(const char* prefix, int number) {
  char name[32];
  snprintf(name, sizeof name, "%s%04d.VLD", prefix, number);
  return name;
}

// How often part occurs in text (overlapping occurrences counted).
inline size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct IndexFixture {
  explicit IndexFixture(uint8_t database, std::string keys = {})
      : console(std::move(keys)), files(*posix), session(console, files) {
    session.data_dir = dir.path();
    session.database_id = database;
    session.screen_state = SCREEN_INDEX_MENU;
    (void)session.hits.allocate(10000);
  }

  const char* prefix() const { return session.database().prefix; }

  // Writes data file `number` and counts its 100 records.
  void add_data_file(int number, const std::vector<std::string>& records) {
    dir.write(data_name(prefix(), number), data_file_bytes(records));
    session.record_count[session.database_id] += 100;
  }

  TempDir dir;
  std::unique_ptr<Files> posix = make_posix_files();
  ScriptedConsole console;
  FaultyFiles files;
  Session session;
};

}  // namespace veldor::testing
