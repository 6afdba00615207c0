// A memo file of arbitrary bytes through the directory load, block loads, an edit of one
// entry and its save, then a second load of what the save left.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "store/catalogue.h"
#include "store/memo.h"

using namespace veldor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int f = data[0] % 100;  // the data file whose memo is edited
  const std::string name = std::string(kDatabaseTable[kBooks].prefix) + "MEMO.VLD";
  fuzz::write_file(name, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  fuzz::KeyConsole console("k");  // the key after a disk-full message
  Session s(console, fuzz::files());
  s.data_dir = fuzz::scratch_dir();
  s.database_id = kBooks;
  fuzz::guarded([&] {
    load_memo_directory(s);
    for (int other : {0, 99, (f + 1) % 100}) {
      load_memo_block(s, other);
      for (int r = 0; r < 100; ++r) (void)s.memo.text(r).size();
    }
    load_memo_block(s, f);
    const int slot = data[0] % 100 == 0 ? 0 : (data[0] * 7) % 100;
    s.memo.put_edited(slot, std::string(kMemoMaxText, 'M'));
    s.memo.edited_slot = slot;
    save_memo_block(s);

    load_memo_directory(s);
    load_memo_block(s, f);
    for (int r = 0; r < 100; ++r) (void)s.memo.text(r).size();
  });
  fuzz::remove_file(name);
  return 0;
}
