// The searches over data files that are damaged, cut short or cannot be opened: the
// records the file holds are still tested, the others are empty records, no text is
// taken from bytes another file left in the record buffer, and every window is read
// with one call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "search/comment_search.h"
#include "search/form.h"
#include "store/record_walker.h"
#include "search/search_run.h"
#include "session/session.h"
#include "support/faulty_files.h"
#include "support/scripted_console.h"
#include "support/sjis.h"
#include "support/temp_dir.h"

namespace veldor::testing {
namespace {

// A cooking record of exactly `size` bytes (at least 20) whose name line is `name`.
std::string cooking_record(const std::string& name, size_t size = 20) {
  std::string text = name + "\r\n\r\nID\r\n";
  const std::string end = "--\r\n";
  if (text.size() + end.size() + 2 < size) {
    text += std::string(size - text.size() - end.size() - 2, 'b') + "\r\n";
  }
  return text + end;
}

std::string header_of(const std::vector<std::string>& slots) {
  std::string header(1000, ' ');
  for (size_t i = 0; i < slots.size(); ++i) header.replace(i * 8, 8, slots[i]);
  return header;
}

// A well-formed data file; `edit` may change the header's slot texts before it is built.
std::string data_file(const std::vector<std::string>& records,
                      void (*edit)(std::vector<std::string>&) = nullptr) {
  std::vector<std::string> slots;
  size_t offset = 1000;
  std::string body;
  for (const std::string& r : records) {
    char field[16];
    snprintf(field, sizeof field, "%8zu", offset + 1);
    slots.push_back(field);
    offset += r.size();
    body += r;
  }
  if (edit) edit(slots);
  return header_of(slots) + body;
}

std::vector<std::string> hit_records(size_t size = 20) {
  std::vector<std::string> records;
  for (int i = 0; i < 100; ++i) {
    char name[16];
    snprintf(name, sizeof name, "HIT%02d", i);
    records.push_back(cooking_record(name, size));
  }
  return records;
}

struct DamageFixture {
  DamageFixture() {
    session.data_dir = dir.path();
    session.database_id = kCooking;
    session.record_count[kCooking] = 200;
    session.largest_count = 200;
    EXPECT_TRUE(session.hits.allocate(200));
  }

  void write(int number, const std::string& bytes) {
    char name[32];
    snprintf(name, sizeof name, "COOK%04d.VLD", number);
    dir.write(name, bytes);
  }

  // Slots of file `file` among the hits, and the list must end with its mark.
  std::set<int> hits_in(int file) const {
    std::set<int> slots;
    for (uint32_t i = 0; i < session.hits.hit_count; ++i) {
      if (session.hits.file_numbers[i] == file) slots.insert(session.hits.record_indices[i]);
    }
    EXPECT_EQ(session.hits.record_indices[session.hits.hit_count], 100);
    return slots;
  }

  void field_search(const char* criterion) {
    clear_search_form(session);
    snprintf(session.form.slots[0], kSlotSize, "%s", criterion);
    session.screen_state = SCREEN_SEARCH_RUN;
    run_search(session);
    EXPECT_EQ(session.data.open_number, 0);
  }

  void keyword_search(const char* keyword) {
    console.add_keys(std::string(keyword) + "\rN\r");
    session.screen_state = SCREEN_COMMENT_SEARCH;
    comment_search(session);
  }

  TempDir dir;
  std::unique_ptr<Files> posix = make_posix_files();
  FaultyFiles files{*posix};
  ScriptedConsole console;
  Session session{console, files};
};

std::set<int> range(int first, int last) {
  std::set<int> slots;
  for (int i = first; i <= last; ++i) slots.insert(i);
  return slots;
}

std::set<int> all_but(std::set<int> gone) {
  std::set<int> slots;
  for (int i = 0; i < 100; ++i) {
    if (!gone.count(i)) slots.insert(i);
  }
  return slots;
}

TEST(SearchDamage, DamagedFileGivesEmptyRecordsAndTheSearchGoesOn) {
  const std::string whole = data_file(hit_records());
  struct Case {
    const char* what;
    std::string bytes;  // data file 1; file 0 is whole and all hits
    bool unopenable;
    std::set<int> want;  // hits in file 1
  } const cases[] = {
      {"cannot be opened", whole, true, {}},
      {"header cut short", whole.substr(0, 500), false, {}},
      {"header only", whole.substr(0, 1000), false, {}},
      // Records 0 to 9 are whole, record 10 is cut after its name line.
      {"records cut short", whole.substr(0, 1000 + 10 * 20 + 8), false, range(0, 10)},
      {"slots pointing nowhere",
       data_file(hit_records(),
                 [](std::vector<std::string>& slots) {
                   slots[1] = "       0";   // -1
                   slots[2] = " 9999999";   // beyond the end of the file
                   slots[3] = "       1";   // the header itself
                   slots[99] = "    3001";  // exactly the end of the file
                 }),
       false, all_but({1, 2, 3, 99})},
      {"slots out of order",
       data_file(hit_records(),
                 [](std::vector<std::string>& slots) { std::swap(slots[5], slots[6]); }),
       false, range(0, 99)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool keyword : {false, true}) {
      SCOPED_TRACE(keyword ? "keyword search" : "field search");
      DamageFixture f;
      f.write(0, whole);
      f.write(1, c.bytes);
      if (c.unopenable) f.files.fail_open("COOK0001.VLD");
      if (keyword) {
        f.keyword_search("HIT");
      } else {
        f.field_search("HIT");
      }
      EXPECT_EQ(f.hits_in(0), range(0, 99));
      EXPECT_EQ(f.hits_in(1), c.want);
      EXPECT_EQ(f.session.screen_state, SCREEN_RESULT_LIST);
      const char* progress = keyword ? "全件検索中  (200件)  該当数  (%zu件)\r"
                                     : "通常検索中  (200件)  該当数  (%zu件)\r";
      char line[128];
      snprintf(line, sizeof line, sj(progress).c_str(), 100 + c.want.size());
      EXPECT_NE(f.console.screen.find(line), std::string::npos) << u8(f.console.screen);
    }
  }
}

TEST(SearchDamage, StaleBytesOfAnotherFileAreNeverRecordText) {
  // File 0 fills the buffer with long records; file 1 is cut short right behind its
  // first record, so its other slots point at bytes that only file 0 left behind.
  for (bool keyword : {false, true}) {
    SCOPED_TRACE(keyword ? "keyword search" : "field search");
    DamageFixture f;
    f.write(0, data_file(hit_records(450)));
    std::vector<std::string> others(100, cooking_record("OTHER", 450));
    f.write(1, data_file(others).substr(0, 1000 + 450));
    if (keyword) {
      f.keyword_search("HIT");
    } else {
      f.field_search("HIT");
    }
    EXPECT_EQ(f.hits_in(0), range(0, 99));
    EXPECT_EQ(f.hits_in(1), std::set<int>{});
  }
}

TEST(SearchDamage, EachWindowIsReadWithOneCall) {
  struct Case {
    size_t record_size;
    int reads;  // per search over files 0 and 1
  } const cases[] = {
      {20, 2},    // a whole file in one window
      {1200, 6},  // 121000 bytes: windows at 0, record 40 and record 81
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record_size);
    for (bool keyword : {false, true}) {
      DamageFixture f;
      f.write(0, data_file(hit_records(c.record_size)));
      f.write(1, data_file(hit_records(c.record_size)));
      const int before = f.files.reads;
      if (keyword) {
        f.keyword_search("HIT");
      } else {
        f.field_search("HIT");
      }
      EXPECT_EQ(f.files.reads - before, c.reads);
      EXPECT_EQ(f.session.hits.hit_count, 200);
    }
  }
}

}  // namespace
}  // namespace veldor::testing

namespace veldor::testing {
namespace {

// Each record ends at the nearest record start behind it, whatever order the header
// gives the starts in: random headers with starts out of order, repeated, inside the
// header, before the window, past the end of the file or -1, over files that take
// several windows; and headers in order but with repeated starts and -1 last.
TEST(SearchDamage, RecordsEndAtTheNearestStartBehindThem) {
  uint32_t state = 7;
  auto next = [&state](uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE(trial);
    const size_t size = 1000 + next(3) * 60000 + next(20000);
    std::vector<std::string> slots(100);
    std::vector<uint32_t> starts;
    for (int i = 0; i < 100; ++i) starts.push_back(1000 + next(static_cast<uint32_t>(size)));
    std::sort(starts.begin(), starts.end());
    const bool in_order = trial % 3 == 0;
    long previous = 0;
    for (int i = 0; i < 100; ++i) {
      long value = starts[static_cast<size_t>(i)] + 1;
      if (in_order) {
        if (i >= 95) value = 0;                           // -1, the largest unsigned
        else if (i > 0 && next(4) == 0) value = previous;  // the same start again
        previous = value;
      } else switch (next(12)) {
        case 0: value = 0; break;                                     // -1
        case 1: value = static_cast<long>(size) + 1 + next(9); break;  // past the end
        case 2: value = 1 + next(1000); break;                         // the header
        case 3: value = starts[next(100)] + 1; break;                  // out of order
        default: break;
      }
      char field[16];
      snprintf(field, sizeof field, "%8ld", value);
      slots[static_cast<size_t>(i)] = field;
    }
    std::string bytes = header_of(slots);
    while (bytes.size() < size) bytes += static_cast<char>('a' + next(26));

    DamageFixture f;
    f.write(0, bytes);
    Session& s = f.session;
    const OpenedFile file = s.files.open_found(s.data_dir, "COOK0000.VLD");
    const Handle h = file.handle;
    ASSERT_NE(h, kNoHandle);
    ASSERT_EQ(file.size, static_cast<off_t>(bytes.size()));
    RecordWalker walker(s.files, s.data, s.data.offsets);
    // The windows of a file of known size, and of one whose end only the reads tell.
    walker.start(h, trial % 2 == 0 ? file.size : -1);
    for (int slot = 0; slot < 100; ++slot) {
      const RecordSpan r = walker.record(slot);
      char* const buffer = s.data.buffer.get();
      ASSERT_EQ(r.end, buffer + s.data.held);
      if (r.text == r.end) continue;
      // The literal rule: the smallest start within the window beyond this one.
      const uint32_t start = static_cast<uint32_t>(r.text - buffer);
      uint32_t following = static_cast<uint32_t>(s.data.held);
      for (int i = 0; i < 100; ++i) {
        const uint32_t other = static_cast<uint32_t>(s.data.offsets[i]) -
                               static_cast<uint32_t>(walker.place().offset);
        if (other > start && other < following) following = other;
      }
      EXPECT_EQ(r.next - buffer, following) << "slot " << slot;
    }
    s.files.close(h);
  }
}

}  // namespace
}  // namespace veldor::testing
