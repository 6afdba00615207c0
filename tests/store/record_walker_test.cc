#include "store/record_walker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/data_builder.h"
#include "support/temp_dir.h"

namespace veldor {
namespace {

using testing::raw_header;
using testing::TempDir;

// A header whose slots hold the given offsets (offset + 1 as the slot's text; missing
// slots blank, which read as -1).
std::string header_of(const std::vector<long>& offsets) {
  std::vector<std::string> slots;
  for (const long offset : offsets) {
    char text[24];
    std::snprintf(text, sizeof text, "%8ld", offset + 1);
    slots.emplace_back(text);
  }
  return raw_header(slots);
}

// Where a record lies in the file: its first byte, the nearest record start behind it and
// the end of the window, as file offsets (-1: an empty record at the window's end).
struct Place {
  long text;
  long next;
  long end;
};

// The places of slots 0..n-1, walked over the file on disk (of known and of unknown size)
// and over its bytes in memory; the three walks must agree.
std::vector<Place> walk(const std::string& bytes, int n) {
  TempDir dir;
  dir.write("MOVI0000.VLD", bytes);
  const std::unique_ptr<Files> files = make_posix_files();
  std::vector<Place> first;
  for (int way = 0; way < 3; ++way) {
    DataFileState data;
    int32_t offsets[kRecordsPerFile];
    RecordWalker walker(*files, data, offsets);
    const OpenedFile file = files->open_found(dir.path(), "MOVI0000.VLD");
    if (way == 0) walker.start(file.handle, file.size);
    if (way == 1) walker.start(file.handle, -1);
    if (way == 2) walker.start(bytes);
    std::vector<Place> places;
    for (int slot = 0; slot < n; ++slot) {
      const RecordSpan r = walker.record(slot);
      const long base = walker.place().offset;
      const char* buffer = walker.window();
      EXPECT_EQ(r.end, buffer + walker.held());
      EXPECT_EQ(*r.end, '\0');
      if (r.text == r.end) {
        places.push_back({-1, -1, base + (r.end - buffer)});
      } else {
        places.push_back({base + (r.text - buffer), base + (r.next - buffer),
                          base + (r.end - buffer)});
      }
    }
    files->close(file.handle);
    if (way == 0) {
      first = places;
    } else {
      for (int slot = 0; slot < n; ++slot) {
        EXPECT_EQ(places[slot].text, first[slot].text) << "way " << way << " slot " << slot;
        EXPECT_EQ(places[slot].next, first[slot].next) << "way " << way << " slot " << slot;
        EXPECT_EQ(places[slot].end, first[slot].end) << "way " << way << " slot " << slot;
      }
    }
  }
  return first;
}

TEST(RecordWalker, RecordEndsAtEveryHeaderShape) {
  const std::string body(300, 'x');  // bytes 1000..1299
  struct Case {
    const char* what;
    std::vector<long> offsets;      // of slots 0.. (the rest blank: -1)
    std::vector<Place> want;        // of the first want.size() slots
  };
  const Case cases[] = {
      {"in order", {1000, 1100, 1200}, {{1000, 1100, 1300}, {1100, 1200, 1300}, {1200, 1300, 1300}}},
      // A blank slot (-1) is an empty record and ends nothing.
      {"a slot of -1", {1000, -1, 1200}, {{1000, 1200, 1300}, {-1, -1, 1300}, {1200, 1300, 1300}}},
      // Out of order: each record ends at the nearest start behind it, whichever slot holds it.
      {"out of order", {1200, 1000, 1100}, {{1200, 1300, 1300}, {1000, 1100, 1300}, {1100, 1200, 1300}}},
      // A start at or before the record's own does not end it.
      {"two slots on one record", {1000, 1000, 1150}, {{1000, 1150, 1300}, {1000, 1150, 1300}, {1150, 1300, 1300}}},
      // An offset inside the header starts a record there.
      {"offset in the header", {10, 1000}, {{10, 1000, 1300}, {1000, 1300, 1300}}},
      // Beyond the end of the file: an empty record.
      {"beyond the end", {1000, 5000, 1200}, {{1000, 1200, 1300}, {-1, -1, 5000}, {1200, 1300, 1300}}},
      {"at the end", {1000, 1300}, {{1000, 1300, 1300}, {-1, -1, 1300}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Place> got = walk(header_of(c.offsets) + body, static_cast<int>(c.want.size()));
    for (size_t slot = 0; slot < c.want.size(); ++slot) {
      EXPECT_EQ(got[slot].text, c.want[slot].text) << "slot " << slot;
      EXPECT_EQ(got[slot].next, c.want[slot].next) << "slot " << slot;
      EXPECT_EQ(got[slot].end, c.want[slot].end) << "slot " << slot;
    }
  }
}

TEST(RecordWalker, RecordsBeyondTheFirstWindowGetWindowsOfTheirOwn) {
  // Slot 0 is longer than a window: it is taken from its first kRecordBufferSize bytes,
  // and slot 1 gets the window that begins with it.
  const long second = 1000 + static_cast<long>(kRecordBufferSize) + 500;
  const std::string bytes = header_of({1000, second, second + 10}) +
                            std::string(static_cast<size_t>(second - 1000 + 20), 'y');
  const std::vector<Place> got = walk(bytes, 3);
  EXPECT_EQ(got[0].text, 1000);
  EXPECT_EQ(got[0].end, 1000 + static_cast<long>(kRecordBufferSize));
  EXPECT_EQ(got[0].next, got[0].end);  // its successor lies beyond the window
  EXPECT_EQ(got[1].text, second);
  EXPECT_EQ(got[1].next, second + 10);
  EXPECT_EQ(got[1].end, second + 20);
  EXPECT_EQ(got[2].text, second + 10);
}

TEST(RecordWalker, ShortFileGivesEmptyRecords) {
  // A file shorter than its header: slots past what was read are blank, so every
  // record is empty.
  const std::vector<Place> got = walk(header_of({1000}).substr(0, 4), 2);
  EXPECT_EQ(got[0].text, -1);
  EXPECT_EQ(got[1].text, -1);
}

TEST(WholeRecord, EndsAtTheNearestStartOrTheTerminator) {
  struct Case {
    const char* what;
    std::vector<long> offsets;
    std::string body;  // from byte 1000
    int slot;
    std::string want;
  };
  const Case cases[] = {
      {"terminator", {1000, 1012}, "a\r\n--\r\nzzzzzb\r\n--\r\n", 0, "a\r\n--\r\n"},
      {"next record first", {1000, 1004}, "a\r\nb\r\nc\r\n--\r\n", 0, "a\r\nb"},
      {"file's end", {1000}, "a\r\nb", 0, "a\r\nb"},
      {"terminator without its line end", {1000}, "a\r\n--", 0, "a\r\n--"},
      {"a single '-' is a line", {1000}, "-\r\n--\r\nx", 0, "-\r\n--\r\n"},
      {"out of order", {1004, 1000}, "a\r\nb\r\nc\r\n--\r\n", 1, "a\r\nb"},
      // The data tool's files: an offset into the header points nowhere.
      {"in the header", {999, 1000}, "a\r\n--\r\n", 0, ""},
      {"beyond the end", {1000, 2000}, "a\r\n--\r\n", 1, ""},
      {"blank", {1000}, "a\r\n--\r\n", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = header_of(c.offsets) + c.body;
    int32_t offsets[kRecordsPerFile];
    parse_header(bytes.data(), kHeaderSize, offsets);
    EXPECT_EQ(record_text(bytes, offsets, c.slot), c.want);
  }
}

TEST(WholeRecord, TerminatorPlace) {
  struct Case {
    std::string text;
    size_t before, through;
  };
  const Case cases[] = {
      {"a\r\n--\r\nb", 3, 7}, {"--x\r\n", 0, 5}, {"a\r\n-", 4, 4}, {"a\r\n--", 3, 5}, {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TerminatorPlace p = find_terminator(c.text);
    EXPECT_EQ(p.before, c.before);
    EXPECT_EQ(p.through, c.through);
  }
}

}  // namespace
}  // namespace veldor
