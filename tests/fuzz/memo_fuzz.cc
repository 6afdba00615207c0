// A memo file of arbitrary bytes through the directory load, block loads, an edit of one
// entry and its save, then a second load of what the save left. The first input byte picks
// the data file, and how the memo file is there: a plain file, a symbolic link to one
// (which the save must leave unchanged) or a FIFO (which must not make anything wait).
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "store/catalogue.h"
#include "browse/reader.h"
#include "store/memo.h"

using namespace veldor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int f = data[0] % 100;  // the data file whose memo is edited
  const int kind = data[0] / 100;  // 0: a file, 1: a link to one, 2: a FIFO
  const std::string name = std::string(kDatabaseTable[kBooks].prefix) + "MEMO.VLD";
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (kind == 0) {
    fuzz::write_file(name, bytes);
  } else if (kind == 1) {
    fuzz::write_file("linked", bytes);
    fuzz::make_link(name, fuzz::scratch_dir() + "linked");
  } else {
    fuzz::make_fifo(name);
  }

  fuzz::KeyConsole console("k");  // the key after a disk-full message
  console.forbid_file_control_bytes();
  Session s(console, fuzz::files());
  s.data_dir = fuzz::scratch_dir();
  s.database_id = kBooks;
  fuzz::guarded([&] {
    load_memo_directory(s.memo, s.files, memo_file_path(s.database_files()));
    for (int other : {0, 99, (f + 1) % 100}) {
      load_memo_block(s.memo, s.files, other);
      for (int r = 0; r < 100; ++r) (void)s.memo.text(r).size();
    }
    load_memo_block(s.memo, s.files, f);
    const int slot = data[0] % 100 == 0 ? 0 : (data[0] * 7) % 100;
    (void)s.memo.put_edited(slot, std::string(kMemoMaxText, 'M'));
    s.memo.edited_slot = slot;
    save_memo(s);

    load_memo_directory(s.memo, s.files, memo_file_path(s.database_files()));
    load_memo_block(s.memo, s.files, f);
    for (int r = 0; r < 100; ++r) (void)s.memo.text(r).size();
  });
  if (kind == 1) {
    // Nothing is written through the link.
    char back[8192];
    const int fd = ::open((fuzz::scratch_dir() + "linked").c_str(), O_RDONLY);
    const ssize_t n = fd < 0 ? -1 : ::read(fd, back, sizeof back);
    if (fd >= 0) ::close(fd);
    const size_t want = bytes.size() < sizeof back ? bytes.size() : sizeof back;
    if (n != static_cast<ssize_t>(want) || std::memcmp(back, bytes.data(), want) != 0) {
      __builtin_trap();
    }
    fuzz::remove_file("linked");
  }
  fuzz::remove_file(name);
  return 0;
}
