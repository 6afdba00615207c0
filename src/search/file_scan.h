// The data files of a search tested side by side: worker threads test the files, each in
// a window buffer of its own, while the main thread opens them, takes their results in
// file order, stores the hits and writes the progress lines. The screen and the hit list
// are the same as when one thread tests every file in turn.
#pragma once

#include <cstdint>

#include "platform/files.h"
#include "search/record_window.h"
#include "store/data_file.h"

namespace veldor {

struct Session;

// What the test of one data file found: its hits in slot order with their sort keys.
struct FileHits {
  int count = 0;
  uint8_t slots[kRecordsPerFile];
  uint16_t keys[kRecordsPerFile];

  void add(int slot, uint16_t key) {
    slots[count] = static_cast<uint8_t>(slot);
    keys[count] = key;
    ++count;
  }
};

// Tests every record of the data file open on `h` (kNoHandle: a file that could not be
// opened) through the window buffer `w` and `offsets` (100 entries), putting the hits in
// `out`. It runs on worker threads at the same time as other tests: it may change only
// what it is given and must only read `context`.
using FileTest = void (*)(const void* context, const WindowBuffer& w, int32_t* offsets,
                          Handle h, FileHits& out);

// Runs `test` on every data file of the current database that exists, in file order, on
// up to `workers` threads (0: on this thread alone, through the shared record buffer).
// After each file its hits go into the hit list (store_hit) and `progress` is written,
// formatted with the file number + 1 and the hit count.
void scan_data_files(Session& s, FileTest test, const void* context, const char* progress,
                     int workers);

// The worker count the searches use: Session::search_workers when set, else one per
// processor up to a limit, none on a single processor.
[[nodiscard]] int search_worker_count(const Session& s);

}  // namespace veldor
