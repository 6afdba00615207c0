/*
 * Pins down the layout of data files by packing records, reading them back and damaging them on
 * purpose. Files come from build_data_file or raw_header; parse_header turns the header's slots
 * into offsets, and record_text cuts records out with them, so the parse has to come first.
 * check_record judges one record, check_data_file a whole file. Slot texts count bytes from 1 and
 * parsed offsets from 0, so "1001" means offset 1000, the first byte behind the header.
 */
#include "store/record_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/data_builder.h"

namespace veldor {
namespace {

using testing::raw_header;

TEST(RecordFormat, EmptyRecordHasEveryHeadLine) {
  for (uint8_t id = 1; id <= kDatabaseCount; ++id) {
    SCOPED_TRACE(static_cast<int>(id));
    // The empty record: every head line empty, then the terminator.
    const std::string empty = empty_record(id);
    // The extra line end belongs to the terminator: three head lines give four line ends.
    EXPECT_EQ(static_cast<size_t>(std::count(empty.begin(), empty.end(), '\n')),
              kDatabaseTable[id].head_lines() + 1u);
    EXPECT_EQ(empty.substr(empty.size() - 6), "\r\n--\r\n");
  }
}

TEST(BuildDataFile, HeaderLocatesEveryRecordAndFillsMissingSlots) {
  // Record 1 has two empty head lines and a body line, which must all come back unchanged.
  const std::vector<std::string> records = {"a\r\nb\r\nc\r\n--\r\n",
                                            "xyz\r\n\r\n\r\nbody\r\n--\r\n"};
  const std::string file = build_data_file(kCooking, records);

  // Record 0 takes 3 * 3 + 4 = 13 bytes, so record 1 starts at 1001 + 13 = 1014. Numbers are
  // right-aligned in their 8 bytes.
  EXPECT_EQ(file.substr(0, 16), "    1001    1014");
  EXPECT_EQ(file.substr(kOffsetSlotArea, kHeaderSize - kOffsetSlotArea), std::string(200, ' '));
  int32_t offsets[kRecordsPerFile];
  parse_header(file.data(), kHeaderSize, offsets);
  EXPECT_EQ(offsets[0], 1000);
  EXPECT_EQ(record_text(file, offsets, 0), records[0]);
  EXPECT_EQ(record_text(file, offsets, 1), records[1]);
  for (int slot = 2; slot < 100; ++slot) {
    // An assertion that ends the test, so one misplaced filler does not repeat its failure for up
    // to 98 slots.
    ASSERT_EQ(record_text(file, offsets, slot), empty_record(kCooking)) << slot;
  }
  // Records follow each other without gaps up to the end of the file.
  EXPECT_EQ(static_cast<size_t>(offsets[99]) + empty_record(kCooking).size(), file.size());
  EXPECT_TRUE(check_data_file(file).empty());
}

TEST(CheckRecord, EachFaultWithItsLine) {
  // With CR LF this makes 1000 bytes, the longest field line accepted; one more character is
  // refused.
  const std::string line998(998, 'x');
  std::string lines;  // 49 lines of 1000 bytes with their ends
  for (int i = 0; i < 49; ++i) lines += line998 + "\r\n";
  struct Case {
    const char* what;
    std::string record;
    bool last;
    FormatFault want;
    size_t line;
  };
  // The sizes sit on both sides of the limit: 49994 + 6 = 50000 bytes is refused, 49 * 1000 + 993
  // + 6 = 49999 passes. The refused record is also one overlong line, yet the size is the fault
  // expected, so size takes precedence over line length. The accepted one is split into lines so
  // that none breaks the line limit.
  const Case cases[] = {
      {"sound", "a\r\nb\r\n--\r\n", false, FormatFault::kNone, 0},
      {"longest line", line998 + "\r\n--\r\n", false, FormatFault::kNone, 0},
      {"line one byte too long", "a\r\n" + line998 + "x\r\n--\r\n", false,
       FormatFault::kLineTooLong, 1},
      {"record of 50000 bytes", std::string(49994, 'x') + "\r\n--\r\n", false,
       FormatFault::kRecordTooLarge, 0},
      {"record of 49999 bytes", lines + std::string(993, 'x') + "\r\n--\r\n", false,
       FormatFault::kNone, 0},
      {"no terminator", "a\r\nb\r\n", false, FormatFault::kNoTerminator, 1},
      {"last record may end at the end of the file", "a\r\nb", true, FormatFault::kNone, 0},
      {"LF without CR", "a\r\nb\n--\r\n", false, FormatFault::kBareLineEnd, 1},
      {"CR without LF", "a\rb\r\n--\r\n", false, FormatFault::kBareLineEnd, 0},
      {"end-of-file mark", "a\r\nb\x1a\r\n--\r\n", false, FormatFault::kEndOfFileMark, 1},
      {"terminator with text behind its dashes", "a\r\n-- end\r\n", false, FormatFault::kNone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No case expects 99, so a check that leaves the line unset fails even where 0 is wanted.
    size_t line = 99;
    // The message is built only on failure; its second call needs no line and passes null.
    EXPECT_EQ(check_record(c.record, c.last, &line), c.want)
        << fault_text(check_record(c.record, c.last, nullptr));
    EXPECT_EQ(line, c.line);
  }
}

TEST(CheckRecord, LineLimitHoldsForFieldLinesOnly) {
  // Far above the 998 characters allowed, so only the line's position and the layout decide the
  // result.
  const std::string long_line(1455, 'x');
  struct Case {
    const char* what;
    std::string record;
    uint8_t database_id;
    FormatFault want;
    size_t line;
  };
  const Case cases[] = {
      {"long body line of a cooking record", "a\r\nb\r\nc\r\n" + long_line + "\r\n--\r\n",
       kCooking, FormatFault::kNone, 0},
      {"long last field line", "a\r\nb\r\n" + long_line + "\r\n--\r\n", kCooking,
       FormatFault::kLineTooLong, 2},
      {"long free line of a music record", "a\r\nb\r\nc\r\nd\r\ne\r\n" + long_line + "\r\n--\r\n",
       kMusic, FormatFault::kNone, 0},
      {"long line of an unknown layout", "a\r\nb\r\nc\r\n" + long_line + "\r\n--\r\n",
       kNoDatabase, FormatFault::kLineTooLong, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t line = 99;
    EXPECT_EQ(check_record(c.record, false, &line, c.database_id), c.want);
    EXPECT_EQ(line, c.line);
    // The file is packed as cooking whatever layout it is checked against, so other faults may
    // turn up; only the presence of the overlong line is compared.
    const std::string file = build_data_file(kCooking, {c.record});
    const std::vector<FileFault> faults = check_data_file(file, c.database_id);
    const bool long_line_found = std::any_of(faults.begin(), faults.end(), [](const FileFault& f) {
      return f.fault == FormatFault::kLineTooLong;
    });
    EXPECT_EQ(long_line_found, c.want == FormatFault::kLineTooLong);
  }
}

// A cooking file with three sound records whose header or bytes a case then damages.
std::string sound_file() {
  // Both records take 13 bytes, so slots 0, 1 and 2 read 1001, 1014 and 1027.
  return build_data_file(kCooking, {"a\r\nb\r\nc\r\n--\r\n", "d\r\ne\r\nf\r\n--\r\n"});
}

// Slot n occupies bytes n * 8 to n * 8 + 7, so a replacement at 16 damages slot 2. Replacements
// keep the length they overwrite; otherwise all later slots and records would shift and add faults
// of their own.
TEST(CheckDataFile, ReportsEveryDamageBySlot) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<FileFault> want;  // line compared for record faults only
  };
  std::string runs_on = sound_file();
  runs_on.replace(0, 16, "0000100100001014");  // eight digits meet the next slot's digits
  std::string blank = sound_file();
  blank.replace(8, 8, " \t      ");  // blanks only: the parse takes slot 2's number
  std::string nowhere = sound_file();
  nowhere.replace(16, 8, "       0");
  std::string inside = sound_file();
  // 999 means offset 998, still within the 1000 header bytes.
  inside.replace(24, 8, "     999");
  std::string past = sound_file();
  past.replace(32, 8, " 9999999");
  std::string long_line =
      build_data_file(kCooking, {"a\r\n" + std::string(999, 'y') + "\r\nc\r\n--\r\n"});
  // Record 0's text ends where slot 1 begins, so the fault names its last line, 2.
  std::string no_end = build_data_file(kCooking, {"a\r\nb\r\nc\r\n", "d\r\ne\r\nf\r\n--\r\n"});
  const Case cases[] = {
      {"truncated header",
       sound_file().substr(0, 500),
       {{-1, FormatFault::kShortHeader, 0}}},  // slots follow, checked below
      {"digits run into the next slot", runs_on, {{0, FormatFault::kSlotRunsOn, 0}}},
      {"slot of blanks only", blank, {{1, FormatFault::kSlotRunsOn, 0}}},
      {"slot of 0", nowhere, {{2, FormatFault::kSlotNowhere, 0}}},
      {"slot inside the header", inside, {{3, FormatFault::kSlotNowhere, 0}}},
      {"slot past the end", past, {{4, FormatFault::kSlotNowhere, 0}}},
      {"line too long", long_line, {{0, FormatFault::kLineTooLong, 1}}},
      {"record without terminator", no_end, {{0, FormatFault::kNoTerminator, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<FileFault> got = check_data_file(c.file);
    // A wanted fault need only be among those found, because one damage can bring others with it.
    // Slot -1 stands for the file as a whole.
    for (const FileFault& want : c.want) {
      const bool found = std::any_of(got.begin(), got.end(), [&](const FileFault& f) {
        return f.slot == want.slot && f.fault == want.fault && f.line == want.line;
      });
      EXPECT_TRUE(found) << "slot " << want.slot << ": " << fault_text(want.fault);
    }
    EXPECT_FALSE(got.empty());
  }
}

TEST(CheckDataFile, DamagedSlotsDoNotBlameTheirNeighbours) {
  // Slot 1 points nowhere; slot 2's record still follows slot 0's directly.
  std::string file = sound_file();
  file.replace(8, 8, "      -5");
  const std::vector<FileFault> got = check_data_file(file);
  // Ends the test on a wrong count, since the lines below index the first element.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].slot, 1);
  EXPECT_EQ(got[0].fault, FormatFault::kSlotNowhere);

  // Every slot of a header of blanks runs on, and a header alone locates nothing.
  const std::vector<FileFault> blanks = check_data_file(raw_header({}));
  // Counting one kind of fault keeps the result independent of others reported for the same slots.
  EXPECT_EQ(std::count_if(blanks.begin(), blanks.end(),
                          [](const FileFault& f) { return f.fault == FormatFault::kSlotNowhere; }),
            100);
}

TEST(CheckDataFile, ShortRecordsOnlyWhenTheDatabaseIsKnown) {
  // Record 1 has two lines where cooking has three; record 2 is the terminator alone.
  const std::string file =
      build_data_file(kCooking, {"a\r\nb\r\nc\r\n--\r\n", "d\r\ne\r\n--\r\n", "--\r\n"});
  // Without a database the number of head lines is unknown, so even a lone terminator passes.
  EXPECT_TRUE(check_data_file(file).empty());
  const std::vector<FileFault> got = check_data_file(file, kCooking);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].slot, 1);
  EXPECT_EQ(got[0].fault, FormatFault::kShortRecord);
  EXPECT_EQ(got[1].slot, 2);
  // The filler of a movies file has all sixteen head lines.
  EXPECT_TRUE(check_data_file(build_data_file(kMovies, {}), kMovies).empty());
  // Cooking's empty records have three head lines where movies needs sixteen, so each of the 100
  // slots gives one fault.
  EXPECT_EQ(check_data_file(build_data_file(kCooking, {}), kMovies).size(), 100u);
}

TEST(RecordText, StopsAtTerminatorNextRecordOrEnd) {
  // Slot 0 has no terminator: its text ends where slot 1 begins. Slot 1 runs to the end.
  std::string file = raw_header({"    1001", "    1007"}) + "a\r\nb\r\nc\r\nd";
  int32_t offsets[kRecordsPerFile];
  parse_header(file.data(), kHeaderSize, offsets);
  EXPECT_EQ(record_text(file, offsets, 0), "a\r\nb\r\n");
  EXPECT_EQ(record_text(file, offsets, 1), "c\r\nd");
  EXPECT_EQ(record_text(file, offsets, 2), "");  // blank slot: runs on... then nowhere
  // -1 and 100 lie just outside the offsets array and must give empty text, not a read beyond it.
  EXPECT_EQ(record_text(file, offsets, -1), "");
  EXPECT_EQ(record_text(file, offsets, 100), "");
}

}  // namespace
}  // namespace veldor
