// Data file access: header parse, the one open data file, record heads and the reader's
// stream position. Damaged files give empty records; no read leaves the record buffer.
#include "store/data_file.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/name_match.h"
#include "text/loops.h"


namespace veldor {

namespace {

// The slot at `slot` in the form every header written by the tools has: blanks, then
// digits up to the slot's end, and no digit behind it. Gives that value minus 1 in
// *offset, or false for any other form (which the general parse then reads). The eight
// bytes are tested and converted at once as one 64-bit word, lowest byte first.
// REQUIRES: slot[0..8] readable.
bool parse_plain_slot(const char* slot, int32_t* offset) {
  if constexpr (std::endian::native != std::endian::little) return false;
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  uint64_t w;
  std::memcpy(&w, slot, sizeof w);
  if ((w & kHigh) != 0) return false;  // ASCII only: below, no byte carries into the next
  // The leading blanks end at the lowest byte that is not one.
  const uint64_t x = w ^ (kOnes * ' ');
  const uint64_t not_blank = ((x + ~kHigh) | x) & kHigh;
  if (not_blank == 0) return false;
  const int blanks = std::countr_zero(not_blank) / 8;
  // Every byte from there on a digit: at least '0' and not above '9'.
  const uint64_t keep = ~uint64_t{0} << (8 * blanks);
  const uint64_t at_least_0 = (w + kOnes * (0x80 - '0')) & kHigh;
  const uint64_t above_9 = (w + kOnes * (0x80 - '9' - 1)) & kHigh;
  if (((at_least_0 & ~above_9) & keep) != (kHigh & keep)) return false;
  const unsigned char behind = static_cast<unsigned char>(slot[8]);
  if (behind >= '0' && behind <= '9') return false;  // the digits run on
  // Eight decimal digits (the blanks as leading zeros), the first byte the most
  // significant: pairs, then fours, then all eight.
  uint64_t v = (w & keep) - (kOnes * '0' & keep);
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFull;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFull;
  v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFull;
  *offset = static_cast<int32_t>(static_cast<uint32_t>(v) - 1u);
  return true;
}

}  // namespace

namespace {

// Slot i as the header's rule reads it: blanks and tabs, a sign, digits running on.
void parse_slot(const char* header, size_t size, size_t i, int32_t* offset) {
  size_t p = i * 8;
  if (p + 8 < size && parse_plain_slot(header + p, offset)) return;
  while (p < size && (header[p] == ' ' || header[p] == '\t')) ++p;
  bool negative = false;
  if (p < size && (header[p] == '+' || header[p] == '-')) negative = header[p++] == '-';
  uint32_t value = 0;  // wraps modulo 2^32, so any digits give some offset
  while (p < size && header[p] >= '0' && header[p] <= '9') {
    value = value * 10u + static_cast<uint32_t>(header[p++] - '0');
  }
  if (negative) value = 0u - value;
  *offset = static_cast<int32_t>(value - 1u);
}

}  // namespace

void parse_header(const char* header, size_t size, int32_t offsets[kRecordsPerFile],
                  const SearchLoops& loops) {
  // Four slots at a time where the loops can (those not of the usual form one by one),
  // then the slots behind the blocks one by one.
  size_t i = 0;
  if (loops.parse_slots != nullptr) {
    for (; i + 4 <= kRecordsPerFile && i * 8 + 32 < size; i += 4) {
      const unsigned parsed = loops.parse_slots(header + i * 8, offsets + i);
      if (parsed == 0xF) continue;
      for (size_t k = 0; k < 4; ++k)
        if ((parsed >> k & 1u) == 0) parse_slot(header, size, i + k, &offsets[i + k]);
    }
  }
  for (; i < kRecordsPerFile; ++i) parse_slot(header, size, i, &offsets[i]);
}

std::string data_file_name(const char* prefix, int n) {
  char number[16];
  if (n >= 0 && n <= 9999) {  // the four digits written out: every search asks for 100
    const char tail[] = {static_cast<char>('0' + n / 1000), static_cast<char>('0' + n / 100 % 10),
                         static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10),
                         '.', 'V', 'L', 'D'};
    std::string name(prefix);
    name.append(tail, sizeof tail);
    return name;
  }
  std::snprintf(number, sizeof number, "%04d", n);
  return std::string(prefix) + number + ".VLD";
}

bool data_file_exists(const DatabaseFiles& db, int n) {
  if (db.prefix[0] == '\0') return false;
  return db.files.regular_exists(db.data_dir, data_file_name(db.prefix, n));
}

std::bitset<kLastFileNumber + 1> existing_data_files(const DatabaseFiles& db) {
  std::bitset<kLastFileNumber + 1> exist;
  const std::string_view prefix = db.prefix;
  if (prefix.empty()) return exist;
  // A name counts when, upper-cased, it is data_file_name(prefix, n) of some n.
  const std::size_t length = data_file_name(db.prefix, 0).size();
  for (const std::string& entry : db.files.list_dir(db.data_dir)) {
    if (entry.size() != length) continue;
    const std::string name = upper_case_name(entry);
    const std::size_t digits = prefix.size();
    if (name.compare(0, digits, prefix) != 0 || name.compare(digits + 4, 4, ".VLD") != 0 ||
        name[digits] != '0' || name[digits + 1] != '0') {
      continue;
    }
    const char tens = name[digits + 2], ones = name[digits + 3];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9') continue;
    exist.set(static_cast<std::size_t>((tens - '0') * 10 + (ones - '0')));
  }
  return exist;
}

OpenedFile find_data_file(const DatabaseFiles& db, int n) {
  if (db.prefix[0] == '\0') return {};
  return db.files.open_found(db.data_dir, data_file_name(db.prefix, n));
}

void open_data_file(DataFileState& d, const DatabaseFiles& db, int n) {
  if (d.open_number == static_cast<uint8_t>(n + 1)) return;
  Files& files = db.files;
  if (d.handle != kNoHandle) {
    d.stream.detach();
    files.close(d.handle);
    d.handle = kNoHandle;
  }
  d.open_number = static_cast<uint8_t>(n + 1);
  d.held = 0;
  d.size = -1;
  d.identity.reset();
  for (int32_t& offset : d.offsets) offset = -1;
  if (db.prefix[0] == '\0') return;

  const OpenedFile f = find_data_file(db, n);
  d.handle = f.handle;
  d.size = f.size;
  if (d.handle == kNoHandle) return;  // every record reads as empty
  d.identity = files.identity(d.handle);
  d.stream.attach(&files, d.handle);
  const IoResult r =
      files.read_at(d.handle, d.buffer.get(), bytes_to_read(d.size, 0, kHeaderSize), 0);
  d.held = r.bytes > 0 ? static_cast<size_t>(r.bytes) : 0;
  parse_header(d.buffer.get(), d.held, d.offsets);
}

void close_data_file(DataFileState& d, Files& files) {
  if (d.handle != kNoHandle) {
    d.stream.detach();
    files.close(d.handle);
    d.handle = kNoHandle;
  }
  d.open_number = 0;
  d.size = -1;
  d.identity.reset();
}

void read_record_head(DataFileState& d, Files& files, int r) {
  d.held = 0;
  if (d.handle == kNoHandle || r < 0 || r >= static_cast<int>(kRecordsPerFile)) return;
  const int32_t offset = d.offsets[r];
  if (offset < 0) return;
  const IoResult got = files.read_at(d.handle, d.buffer.get(),
                                     bytes_to_read(d.size, offset, kRecordHeadSize), offset);
  d.held = got.bytes > 0 ? static_cast<size_t>(got.bytes) : 0;
}

void seek_record(DataFileState& d, int r) {
  if (!d.stream.attached()) return;
  const bool valid = r >= 0 && r < static_cast<int>(kRecordsPerFile);
  d.stream.seek(valid ? d.offsets[r] : -1);
}

}  // namespace veldor
