// A data file of arbitrary bytes through the header parse, the record heads and their
// field lines, the result list and the record reader. The first input byte picks the
// database (and the reader's keys); the rest is the file.
#include <cstring>
#include <string>

#include "browse/hit_list.h"
#include "browse/reader.h"
#include "browse/result_list.h"
#include "fuzz_support.h"
#include "search/text.h"
#include "store/catalogue.h"
#include "store/data_file.h"

using namespace veldor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t db = static_cast<uint8_t>(1 + data[0] % kDatabaseCount);
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);

  int32_t offsets[kRecordsPerFile];
  parse_header(file.data(), file.size() < kHeaderSize ? file.size() : kHeaderSize, offsets);

  fuzz::write_file(data_file_name(kDatabaseTable[db].prefix, 0), file);
  fuzz::KeyConsole console;
  Session s(console, fuzz::files());
  if (!fuzz::prepare_session(s, db)) return 0;
  for (int r = 0; r < 100; ++r) append_hit(s.hits, 0, static_cast<uint8_t>(r));
  s.hits.owner = db;

  open_data_file(s, 0);
  char line[1001];
  for (int r = 0; r < 100; ++r) {
    read_record_head(s, r);
    const char* text = s.data.buffer.get();
    // The lines the result list takes, and for some records one far beyond the head.
    for (uint16_t n : {0, 1, 2, 3, 6}) copy_record_line(line, text, text + s.data.held, n);
    if (r % 10 == 0) copy_record_line(line, text, text + s.data.held, 40);
  }
  close_data_file(s);

  for (uint16_t p = 1; p <= 100; p = static_cast<uint16_t>(p + 20)) {
    s.hits.position = p;
    fuzz::guarded([&] { draw_list_page(s); });
  }

  // The reader: next pages, the next and previous records, then the end of input.
  static const char* const kKeys[] = {"\r\r\r\r\r\r", "N\rN\rB\r", "\r\rF\r"};
  for (int position : {1, 2, 37, 100}) {
    console.set_keys(kKeys[(data[0] / kDatabaseCount) % 3]);
    fuzz::guarded([&] { (void)show_record(s, position); });
    close_data_file(s);
  }
  return 0;
}
