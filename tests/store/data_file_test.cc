/*
 * Checks the reading of packed data files, from the header that tells where the records start to
 * the text of a record. A header slot holds a one-based position in decimal, which parse_header
 * turns into a zero-based offset, with -1 for an empty slot. The fixture tests open a file by
 * number, then use read_record_head for the start of a record or seek_record for a stream over it.
 * FaultyFiles counts opens and reads and can refuse a file, which shows when a header is read
 * again. Missing files, refused files and slots that point outside the file give empty text, not
 * an error.
 */
#include "store/data_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "text/loops.h"
#include "text/text.h"
#include "session/session.h"
#include "store/record_format.h"
#include "support/data_builder.h"
#include "support/faulty_files.h"
#include "support/scripted_console.h"
#include "support/sjis.h"
#include "support/temp_dir.h"

namespace veldor {
namespace {

using testing::FaultyFiles;
using testing::raw_header;
using testing::ScriptedConsole;
using testing::TempDir;

TEST(ParseHeader, SlotsAsTheDecimalParseReadsThem) {
  struct Case {
    const char* what;
    std::string header;
    size_t size;  // bytes held (0: the whole header)
    int32_t slot0, slot1, slot2;
  };
  // A number runs from its slot's first byte to the first byte that isn't a digit, even past the
  // slot's end. 00001001 followed by 00001533 is read as 100100001533, which is 1315753725 modulo
  // 2^32, and the offset is one less. The second slot is still read from its own start and gives
  // 1532. A sign with no digit right behind it counts as 0 and gives -1. With 14 bytes held, slot
  // 1 ends after the digits 15 and gives 14.
  const Case cases[] = {
      {"first record behind the header", raw_header({"    1001"}), 0, 1000, -1, -1},
      {"right-aligned values", raw_header({"    1001", "    1533"}), 0, 1000, 1532, -1},
      {"eight digits run into the next slot", raw_header({"00001001", "00001533"}), 0,
       static_cast<int32_t>(100100001533ull % (1ull << 32) - 1), 1532, -1},
      {"blanks only take the next slot's number", raw_header({" \t  \t   ", "    1533"}), 0, 1532,
       1532, -1},
      {"tabs skipped, digits stop at a letter", raw_header({"\t1001x", "\t\t1533"}), 0, 1000, 1532,
       -1},
      {"signs", raw_header({"   +1001", "      -5", "  - 7"}), 0, 1000, -6, -1},
      {"zero gives -1", raw_header({"       0", "     abc", "00000000"}), 0, -1, -1, -1},
      {"eleven digits wrap in 32 bits", raw_header({"99999999", "999     "}), 0,
       static_cast<int32_t>(99999999999ull % (1ull << 32) - 1), 998, -1},
      {"short header: parse stops at the bytes held", raw_header({"    1001", "    1533"}), 14,
       1000, 14, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t size = c.size ? c.size : kHeaderSize;
    // Only `size` bytes exist: ASan catches a parse that reads beyond them.
    std::unique_ptr<char[]> held(new char[size]);
    std::memcpy(held.get(), c.header.data(), size);
    int32_t offsets[kRecordsPerFile];
    parse_header(held.get(), size, offsets);
    EXPECT_EQ(offsets[0], c.slot0);
    EXPECT_EQ(offsets[1], c.slot1);
    EXPECT_EQ(offsets[2], c.slot2);
    // The last slot is left unfilled or lies beyond the bytes held, so it reads as 0 and gives -1.
    EXPECT_EQ(offsets[99], -1);
  }
}

// The parse byte by byte, as the header's rule reads: blanks, a sign, digits running on.
void reference_parse(const char* header, size_t size, int32_t* offsets) {
  for (size_t i = 0; i < kRecordsPerFile; ++i) {
    // Each slot starts at its own multiple of 8, but the scans below are bounded by size alone, so
    // blanks and digits can carry p into the slots that follow.
    size_t p = i * 8;
    while (p < size && (header[p] == ' ' || header[p] == '\t')) ++p;
    bool negative = false;
    // Either sign is stepped over; a + leaves negative false.
    if (p < size && (header[p] == '+' || header[p] == '-')) negative = header[p++] == '-';
    uint32_t value = 0;
    while (p < size && header[p] >= '0' && header[p] <= '9')
      value = value * 10u + static_cast<uint32_t>(header[p++] - '0');
    if (negative) value = 0u - value;
    // Unsigned arithmetic keeps the wrap defined: a value of 0 becomes 0xFFFFFFFF, which is -1 as
    // an int32_t.
    offsets[i] = static_cast<int32_t>(value - 1u);
  }
}

// Headers of right-aligned numbers, the form the tools write and the word-at-a-time parse
// reads, mixed with every form it hands on to the byte-by-byte parse.
// With every loop set: those that parse four slots at once must give what the byte-by-byte
// parse gives for every mix of usual and unusual slots.
class ParseHeaderLoops : public ::testing::TestWithParam<LoopSet> {
 protected:
  // A loop set that isn't available shows up as skipped with its reason, neither passed nor
  // failed.
  void SetUp() override {
    if (!loop_set_available(GetParam())) GTEST_SKIP() << loop_set_missing(GetParam());
  }
};

INSTANTIATE_TEST_SUITE_P(Sets, ParseHeaderLoops,
                         ::testing::Values(LoopSet::kPortable, LoopSet::kSse2, LoopSet::kAvx2),
                         [](const ::testing::TestParamInfo<LoopSet>& set) {
                           // The name becomes the end of the test's name, so a failure tells which
                           // loops caused it. GoogleTest needs these names to be unique and free
                           // of blanks and hyphens.
                           return std::string(loop_set_name(set.param));
                         });

TEST_P(ParseHeaderLoops, EqualsTheByteByByteParseOnRandomHeaders) {
  const SearchLoops& loops = search_loops_for(GetParam());
  // The fixed seed gives each loop set the same headers in every run, so a failing round can be
  // repeated.
  std::mt19937 random(1234);
  // The slash is the byte just below 0 in ASCII, and 0x80 and 0xFF have the top bit set, so a
  // digit check that is off by one or mixes up signed bytes would show. The length is passed on
  // the next line without the literal's terminator.
  const char kOdd[] = " \t+-0123456789x/\x80\xFF\x0D\x0A";
  const std::string odd_bytes(kOdd, sizeof kOdd - 1);
  for (int round = 0; round < 4000; ++round) {
    std::string header;
    // The 100 parsed slots and 25 more make 125 * 8 = 1000 bytes, a full header. The extra ones
    // give no offsets of their own, but digits at the end of slot 99 can run on into them.
    for (size_t i = 0; i < kRecordsPerFile + 25; ++i) {
      std::string slot;
      // Values 2 to 5 fall to the default, so about two thirds of the slots have the usual form
      // and odd ones turn up between them.
      switch (random() % 6) {
        case 0:  // odd bytes anywhere
          for (int k = 0; k < 8; ++k) slot += odd_bytes[random() % odd_bytes.size()];
          break;
        case 1:  // digits with leading zeros, perhaps all eight
          slot = std::to_string(random() % 100000000);
          slot = std::string(8 - slot.size(), '0') + slot;
          break;
        default: {  // right-aligned, 1 to 8 digits
          const int width = 1 + static_cast<int>(random() % 8);
          for (int k = 0; k < width; ++k) slot += static_cast<char>('0' + random() % 10);
          slot = std::string(8 - slot.size(), ' ') + slot;
          // About one usual slot in 20 gets a single byte replaced, which gives slots that are
          // almost regular.
          if (random() % 20 == 0) slot[random() % 8] = odd_bytes[random() % odd_bytes.size()];
        }
      }
      header += slot;
    }
    // Every fifth round holds a random part of the header, from 0 to 999 bytes, so the end can
    // fall anywhere in a slot. Slots that start beyond it must give -1.
    const size_t size = round % 5 == 0 ? random() % header.size() : kHeaderSize;
    std::unique_ptr<char[]> held(new char[size]);  // ASan: nothing read beyond `size`
    std::memcpy(held.get(), header.data(), size);
    int32_t got[kRecordsPerFile], want[kRecordsPerFile];
    parse_header(held.get(), size, got, loops);
    reference_parse(held.get(), size, want);
    for (size_t i = 0; i < kRecordsPerFile; ++i)
      ASSERT_EQ(got[i], want[i]) << "round " << round << ", slot " << i << ", size " << size;
  }
}

// Four digits are a minimum, filled up with zeros: 7 gives 0007, while 10000 keeps all five of its
// digits.
TEST(DataFileName, PrefixAndFourDigits) {
  EXPECT_EQ(data_file_name("BOOK", 0), "BOOK0000.VLD");
  EXPECT_EQ(data_file_name("MOVI", 7), "MOVI0007.VLD");
  EXPECT_EQ(data_file_name("MUS_", 99), "MUS_0099.VLD");
  EXPECT_EQ(data_file_name("COOK", 1234), "COOK1234.VLD");
  EXPECT_EQ(data_file_name("ZATU", 10000), "ZATU10000.VLD");
  EXPECT_EQ(data_file_name("", 5), "0005.VLD");
}

// One listing tells for every file number what the look-up of each tells: names in any
// case, links to files, and none of the names that only look like data files.
TEST(ExistingDataFiles, AsEachLookUpTellsIt) {
  TempDir dir;
  // Numbers 0, 3, 42 and 99 count for MOVI, and 8 for BOOK. The rest fail by a number past the
  // last one, too few digits, a letter among them, a longer ending, a letter in front or a
  // double-byte character. The last literal is split because 009 would otherwise be read as part
  // of the hex escape.
  for (const char* name : {"MOVI0000.VLD", "movi0003.vld", "Movi0042.Vld", "MOVI0099.VLD",
                           "MOVI0100.VLD", "MOVI07.VLD", "MOVI0x05.VLD", "MOVI0006.VLDX",
                           "XMOVI0007.VLD", "BOOK0008.VLD", "MOVI\x82\x60" "009.VLD"}) {
    dir.write(name, "x");
  }
  const std::string d = dir.path();
  // A link to an existing file counts as a file, which makes number 10 the fifth match for MOVI.
  // The dangling link, the directory and the named pipe below don't count.
  ASSERT_EQ(symlink((d + "MOVI0000.VLD").c_str(), (d + "MOVI0010.VLD").c_str()), 0);
  ASSERT_EQ(symlink((d + "nowhere").c_str(), (d + "MOVI0011.VLD").c_str()), 0);
  ASSERT_EQ(mkdir((d + "MOVI0012.VLD").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((d + "MOVI0013.VLD").c_str(), 0644), 0);
  auto files = make_posix_files();
  for (const char* prefix : {"MOVI", "BOOK", "COOK", ""}) {
    SCOPED_TRACE(prefix);
    const DatabaseFiles db{*files, d, prefix};
    const auto exist = existing_data_files(db);
    for (int n = 0; n <= kLastFileNumber; ++n)
      EXPECT_EQ(exist[static_cast<size_t>(n)], data_file_exists(db, n)) << n;
    // The totals are checked as well, because the two look-ups could agree and both be wrong.
    EXPECT_EQ(exist.count(), std::string(prefix) == "MOVI" ? 5u : prefix[0] == 'B' ? 1u : 0u);
  }
}

class DataFileTest : public ::testing::Test {
 protected:
  // Everything runs on the cooking database in a fresh directory, with file access going through
  // the counting wrapper.
  DataFileTest() : files(*posix), session(console, files) {
    session.data_dir = dir.path();
    session.database_id = kCooking;
  }
  // The body runs before the members are destroyed, so the file is closed while files still
  // exists.
  ~DataFileTest() override { close_data_file(session.data, session.files); }

  // Line k of the record head last read, as the result list takes it.
  std::string head_line(uint16_t k) {
    char line[1001];
    const char* text = session.data.buffer.get();
    // The end comes from held, because bytes of an earlier read can stand behind it in the buffer.
    // A line number past the last line gives an empty string.
    copy_record_line(line, text, text + session.data.held, k);
    return line;
  }
  // The next line of the reader's stream ("" at its end).
  std::string stream_line() {
    char line[1000];
    // The string is built from the returned length, which includes the \n; at the end of the
    // stream it is 0 and the result is empty.
    const size_t n = session.data.stream.read_line(line, 998);
    return std::string(line, n);
  }

  // Members are built in this order and destroyed in reverse. files wraps *posix, and session
  // takes console and files, so each has to be declared after what it is built from.
  TempDir dir;
  std::unique_ptr<Files> posix = make_posix_files();
  FaultyFiles files;
  ScriptedConsole console;
  Session session;
};

TEST_F(DataFileTest, OpenReadsTheHeaderOncePerSwitch) {
  testing::pack_data_file(dir, kCooking, 0, {"a\nb\nc\n"});
  testing::pack_data_file(dir, kCooking, 1, {"d\ne\nf\n"});
  struct Step {
    const char* what;
    int open;
    bool close_first;
    int reads;
  };
  // One file is held open at a time, so going back to file 0 costs another open and another header
  // read, while asking for the file already open costs neither.
  const Step steps[] = {
      {"first open", 0, false, 1},   {"same number again", 0, false, 0},
      {"another file", 1, false, 1}, {"back to the first", 0, false, 1},
      {"after a close", 0, true, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.close_first) close_data_file(session.data, session.files);
    // The counters run on over all steps, so each step is measured by the difference.
    const int before = files.reads;
    const int opens = files.opens;
    open_data_file(session.data, session.database_files(), step.open);
    EXPECT_EQ(files.reads - before, step.reads);
    EXPECT_EQ(files.opens - opens, step.reads);
    // The stored number is the file number plus 1, which leaves 0 to mean that no file is open.
    EXPECT_EQ(session.data.open_number, step.open + 1);
    EXPECT_EQ(session.data.offsets[0], 1000);
  }
}

TEST_F(DataFileTest, CloseForgetsTheFileAndLeavesTheMemoBlock) {
  testing::pack_data_file(dir, kCooking, 0, {"a\nb\nc\n"});
  open_data_file(session.data, session.database_files(), 0);
  // Set by hand to stand for a loaded block, since nothing in this test loads one.
  session.memo.loaded = 1;
  close_data_file(session.data, session.files);
  EXPECT_EQ(session.data.open_number, 0);
  EXPECT_EQ(session.data.handle, kNoHandle);
  EXPECT_EQ(session.memo.loaded, 1);  // forgetting it is a step of its own
  close_data_file(session.data, session.files);  // closing twice is harmless
  EXPECT_EQ(session.data.handle, kNoHandle);
  forget_memo_block(session.memo);
  EXPECT_EQ(session.memo.loaded, 0);
}

TEST_F(DataFileTest, RecordHeadsAndStreamPositions) {
  // The long body makes the first record larger than one head, so held comes out at exactly the
  // kHeaderSize limit.
  const std::string body(1500, 'x');
  const std::string bytes = testing::pack_data_file(
      dir, kCooking, 0, {"寿司\n和,主食\nID1\n" + body + "\n", "天ぷら\n和\nID2\n"});
  open_data_file(session.data, session.database_files(), 0);

  read_record_head(session.data, session.files, 0);
  EXPECT_EQ(session.data.held, kHeaderSize);
  EXPECT_EQ(head_line(1), testing::sj("和,主食"));
  read_record_head(session.data, session.files, 1);
  EXPECT_EQ(head_line(0), testing::sj("天ぷら"));

  // The last record ends the file: held counts exactly its bytes, and the stale bytes
  // behind them never show up as a line.
  std::memset(session.data.buffer.get(), '\n', kHeaderSize);
  // Two records were given, so slot 99 holds the empty record that the packer fills in.
  read_record_head(session.data, session.files, 99);
  EXPECT_EQ(session.data.held, empty_record(kCooking).size());
  EXPECT_EQ(head_line(3), "--");
  EXPECT_EQ(head_line(4), "");

  // Going to record 1 and then back to 0 shows that each seek places the stream anew. The stream
  // keeps the \n of a line, which head_line leaves off.
  seek_record(session.data, 1);
  EXPECT_EQ(stream_line(), testing::sj("天ぷら") + "\n");
  seek_record(session.data, 0);
  EXPECT_EQ(stream_line(), testing::sj("寿司") + "\n");
  seek_record(session.data, 100);  // no such slot: the stream is at its end
  EXPECT_EQ(stream_line(), "");
}

TEST_F(DataFileTest, NamesMatchWithoutRegardToCase) {
  // The records go in finished, with CR LF and the closing --, and the bytes come back to the
  // test, which can then store them under a lower-case name.
  const std::string bytes = build_data_file(kCooking, {"a\r\nb\r\nc\r\n--\r\n"});
  dir.write("cook0004.vld", bytes);
  EXPECT_TRUE(data_file_exists(session.database_files(), 4));
  EXPECT_FALSE(data_file_exists(session.database_files(), 5));
  open_data_file(session.data, session.database_files(), 4);
  read_record_head(session.data, session.files, 0);
  EXPECT_EQ(head_line(0), "a");
}

TEST_F(DataFileTest, DamagedFilesGiveEmptyRecords) {
  const std::string record = "a\r\nb\r\nc\r\n--\r\n";
  const std::string huge = "a\r\nb\r\nc\r\n" + std::string(60000, 'z') + "\r\n--\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    int slot;
    size_t held;
    const char* first_line;  // what the stream reads first at the slot
  };
  // An offset has to lie inside the file. The short record is 13 bytes, so slot value 1014 gives
  // offset 1013, which equals the file's length of 1000 + 13 and is already outside. In the
  // six-byte header the slot reads as 10 and gives offset 9, also past the end. A record without
  // its terminator runs to the end of the file: "a\r\nb" is 4 bytes.
  const Case cases[] = {
      {"truncated header", build_data_file(kCooking, {record}).substr(0, 500), 0, 0, ""},
      {"truncated header, slot read in part", raw_header({"    1001"}).substr(0, 6), 0, 0, ""},
      {"slot past the end", raw_header({" 9999999"}) + record, 0, 0, ""},
      {"slot of 0 (offset -1)", raw_header({"       0"}) + record, 0, 0, ""},
      {"negative slot", raw_header({"     -50"}) + record, 0, 0, ""},
      {"slot at the file's end", raw_header({"    1014"}) + record, 0, 0, ""},
      {"record without terminator", raw_header({"    1001"}) + "a\r\nb", 0, 4, "a\n"},
      {"record over 50000 bytes", raw_header({"    1001"}) + huge, 0, kHeaderSize, "a\n"},
      {"header only", raw_header({}), 5, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::write_raw_data_file(dir, kCooking, 0, c.bytes);
    // Each row rewrites file 0, and open_data_file does nothing for a number that is already open.
    // Without the close, the header of the row before would be used. Closing leaves the memo block
    // alone, so that is forgotten separately.
    close_data_file(session.data, session.files);
    forget_memo_block(session.memo);
    open_data_file(session.data, session.database_files(), 0);
    read_record_head(session.data, session.files, c.slot);
    EXPECT_EQ(session.data.held, c.held);
    for (uint16_t k = 0; k < 5; ++k) head_line(k);  // stays inside the bytes held
    seek_record(session.data, c.slot);
    // The stream gives \n where the file has CR LF, hence "a\n" for both records that can be read.
    EXPECT_EQ(stream_line(), c.first_line);
  }
}

TEST_F(DataFileTest, MissingOrUnreadableFilesGiveEmptyRecords) {
  testing::pack_data_file(dir, kCooking, 1, {"a\nb\nc\n"});
  // File 1 exists and is well formed, so the empty results for it come from the refused open
  // alone.
  files.fail_open("COOK0001.VLD");
  for (int n : {0, 1}) {  // 0 is missing, 1 cannot be opened
    SCOPED_TRACE(n);
    close_data_file(session.data, session.files);
    forget_memo_block(session.memo);
    open_data_file(session.data, session.database_files(), n);
    // A failed open leaves -1 here, the same as an empty slot, so the head and the stream come out
    // empty just as they do for a slot without a record.
    EXPECT_EQ(session.data.offsets[0], -1);
    read_record_head(session.data, session.files, 0);
    EXPECT_EQ(session.data.held, 0u);
    seek_record(session.data, 0);
    EXPECT_EQ(stream_line(), "");
    const int opens = files.opens;
    open_data_file(session.data, session.database_files(), n);  // still the open one: not tried again
    EXPECT_EQ(files.opens, opens);
  }
}

}  // namespace
}  // namespace veldor
