// A data file of arbitrary bytes through the header parse, the record heads and their
// field lines, the result list and the record reader. The first input byte picks the
// database (and the reader's keys, and whether the file is reached through a symbolic
// link); the rest is the file. Hits on data file 1, a FIFO, read as empty records without
// waiting, and no control byte of the file reaches the screen.
#include <cstring>
#include <string>

#include "engine/hit_list.h"
#include "browse/reader.h"
#include "browse/result_list.h"
#include "fuzz_support.h"
#include "text/text.h"
#include "store/catalogue.h"
#include "store/data_file.h"

using namespace veldor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t db = static_cast<uint8_t>(1 + data[0] % kDatabaseCount);
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);

  int32_t offsets[kRecordsPerFile];
  parse_header(file.data(), file.size() < kHeaderSize ? file.size() : kHeaderSize, offsets);

  const std::string name = data_file_name(kDatabaseTable[db].prefix, 0);
  if ((data[0] / (kDatabaseCount * 3)) % 2 == 1) {
    fuzz::write_file("linked", file);
    fuzz::make_link(name, fuzz::scratch_dir() + "linked");
  } else {
    fuzz::write_file(name, file);
  }
  fuzz::make_fifo(data_file_name(kDatabaseTable[db].prefix, 1));
  fuzz::KeyConsole console;
  console.forbid_file_control_bytes();
  Session s(console, fuzz::files());
  if (!fuzz::prepare_session(s, db)) return 0;
  for (int r = 0; r < 100; ++r) append_hit(s.hits, 0, static_cast<uint8_t>(r));
  for (int r = 0; r < 5; ++r) append_hit(s.hits, 1, static_cast<uint8_t>(r));
  s.hits.owner = db;

  open_data_file(s.data, s.database_files(), 0);
  char line[1001];
  for (int r = 0; r < 100; ++r) {
    read_record_head(s.data, s.files, r);
    const char* text = s.data.buffer.get();
    // The lines the result list takes, and for some records one far beyond the head.
    for (const int n : {0, 1, 2, 3, 6}) {
      copy_record_line(line, text, text + s.data.held, static_cast<uint16_t>(n));
    }
    if (r % 10 == 0) copy_record_line(line, text, text + s.data.held, 40);
  }
  close_data_file(s.data, s.files);

  for (uint16_t p = 1; p <= 101; p = static_cast<uint16_t>(p + 20)) {
    s.hits.position = p;
    fuzz::guarded([&] { draw_list_page(s); });
  }

  // The reader: next pages, the next and previous records, then the end of input.
  static const char* const kKeys[] = {"\r\r\r\r\r\r", "N\rN\rB\r", "\r\rF\r"};
  for (int position : {1, 2, 37, 100, 102}) {
    console.set_keys(kKeys[(data[0] / kDatabaseCount) % 3]);
    fuzz::guarded([&] { (void)show_record(s, position); });
    close_data_file(s.data, s.files);
  }
  fuzz::remove_file(data_file_name(kDatabaseTable[db].prefix, 1));
  return 0;
}
