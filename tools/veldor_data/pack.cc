// pack and unpack: UTF-8 record sources to data files and back.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/encoding.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/record_format.h"
#include "veldor_data/code_warnings.h"
#include "veldor_data/record_sources.h"
#include "veldor_data/repack.h"
#include "veldor_data/tool.h"
#include "veldor_data/transaction.h"

namespace veldor::data_tool {
namespace {

constexpr int kMaxReported = 20;  // refusals listed before the rest are only counted
constexpr char kStandardInput[] = "(standard input)";  // how messages name a source "-"

// Code point of the UTF-8 sequence at text[at], or -1 when it is not valid UTF-8.
long code_point_at(std::string_view text, size_t at) {
  // Read as unsigned, since plain char may be signed and bytes from 0x80 up would then be
  // negative.
  const auto b = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char c = b(at);
  // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx is 4.
  // A continuation byte gives 0, as does any other pattern. at must lie inside text.
  size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (length == 0 || at + length > text.size()) return -1;
  // The mask strips the length bits. For E3 81 82 the length is 3, 0x7F >> 3 is 0x0F and cp starts
  // as 3; the next two bytes make it 0xC1 and then 0x3042.
  long cp = length == 1 ? c : c & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((b(at + i) & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b(at + i) & 0x3F);
  }
  return cp;
}

// A source that reads as Shift-JIS is said to be one before anything else; of its lines
// of invalid UTF-8 this many are shown, the others only counted.
constexpr int kInvalidLinesShown = 3;

// The source line of a line of the text pack reads (1-based): itself, or where a source
// of another format put it.
struct LineMap {
  const std::vector<size_t>* source_line = nullptr;
  size_t operator()(size_t line) const {
    return source_line != nullptr && line >= 1 && line <= source_line->size()
               ? (*source_line)[line - 1]
               : line;
  }
};

struct Refusals {
  const std::string& source;
  LineMap map;
  int count = 0;
  int shown = 0;
  int invalid_utf8 = 0;
  void add(size_t line, const std::string& reason) {
    ++count;
    if (shown < kMaxReported) {
      ++shown;
      std::fprintf(stderr, "%s:%zu: %s\n", source.c_str(), map(line), reason.c_str());
    }
  }
  void add_invalid_utf8(size_t line, const std::string& reason) {
    if (++invalid_utf8 <= kInvalidLinesShown) {
      add(line, reason);
    } else {
      ++count;
    }
  }
  // What reads such a source: --encoding reads only the text form, and standard input is
  // converted on its way in.
  void hint(bool text_form) const {
    const char* s = source.c_str();
    if (source == kStandardInput) {
      std::fprintf(stderr, "%s: this looks like Shift-JIS, not UTF-8: %s\n", s,
                   text_form ? "pack --encoding=shift-jis reads it (or convert it, for example "
                               "through iconv -f CP932 -t UTF-8)"
                             : "convert it, for example through iconv -f CP932 -t UTF-8 (what "
                               "export writes is UTF-8)");
    } else if (text_form) {
      std::fprintf(stderr,
                   "%s: this file looks like Shift-JIS, not UTF-8: pack --encoding=shift-jis "
                   "reads it (or convert it, for example with iconv -f CP932 -t UTF-8 %s > "
                   "%s.utf8)\n", s, s, s);
    } else {
      std::fprintf(stderr,
                   "%s: this file looks like Shift-JIS, not UTF-8: convert it, for example with "
                   "iconv -f CP932 -t UTF-8 %s > %s.utf8 (what export writes is UTF-8)\n",
                   s, s, s);
    }
  }
};

bool valid_utf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const long cp = code_point_at(text, at);
    if (cp < 0) return false;
    at += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
  }
  return true;
}

bool beyond_ascii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return true;
  }
  return false;
}

// True when the text holds bytes beyond ASCII and every one of them is part of a
// Shift-JIS (CP932) character.
bool reads_as_sjis(std::string_view text) {
  return beyond_ascii(text) && sjis_to_utf8(text).find("\xEF\xBF\xBD") == std::string::npos;
}

// Converts one source line (no line end) to Shift-JIS, or with `shift_jis` takes it as it
// is; refuses what a record cannot hold.
bool convert_line(std::string_view utf8, size_t line_number, bool shift_jis, Refusals& refusals,
                  std::string& sjis) {
  // Control bytes (HT aside) would reach the terminal as commands of their own; the
  // program shows them as "?", and a record never holds them.
  for (unsigned char c : utf8) {
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      char reason[64];
      std::snprintf(reason, sizeof reason, "control byte 0x%02X in a record line", c);
      refusals.add(line_number, reason);
      return false;
    }
  }
  if (shift_jis) {
    if (sjis_to_utf8(utf8).find("\xEF\xBF\xBD") != std::string::npos) {
      refusals.add(line_number, "bytes that are no Shift-JIS (CP932) character");
      return false;
    }
    sjis.assign(utf8);
    return true;
  }
  size_t bad = 0;
  if (!utf8_to_sjis(utf8, sjis, &bad)) {
    const long cp = code_point_at(utf8, bad);
    char reason[96];
    if (cp < 0) {
      std::snprintf(reason, sizeof reason, "invalid UTF-8 at byte %zu of the line", bad + 1);
      refusals.add_invalid_utf8(line_number, reason);
      return false;
    } else {
      std::snprintf(reason, sizeof reason, "character U+%04lX has no Shift-JIS (CP932) form",
                    static_cast<unsigned long>(cp));
    }
    refusals.add(line_number, reason);
    return false;
  }
  return true;
}

// Refuses a complete record that breaks the format, naming the source line at fault.
bool check_packed_record(const std::string& record, uint8_t id, size_t record_line,
                         Refusals& refusals) {
  size_t line = 0;
  // line comes back counted from 0 within the record. parse_source adds one record line for each
  // source line, so record_line + line is the line to name.
  const FormatFault fault = check_record(record, false, &line, id);
  if (fault == FormatFault::kNone) return true;
  std::string reason = fault_text(fault);
  if (fault == FormatFault::kRecordTooLarge) {
    reason = "record of " + std::to_string(record.size()) + " bytes in Shift-JIS (at most 49999)";
  } else if (fault == FormatFault::kLineTooLong) {
    size_t start = 0;
    for (size_t i = 0; i < line; ++i) start = record.find('\n', start) + 1;
    const size_t length = record.find('\n', start) - 1 - start;
    reason = "field line of " + std::to_string(length) + " bytes in Shift-JIS (at most 998)";
  }
  refusals.add(record_line + line, reason);
  return false;
}

// Splits a source into Shift-JIS records (CR LF line ends, terminator included).
// `source_line`, when given, names the source line of each line of the text.
bool parse_source(std::string_view text, uint8_t id, const std::string& source, bool shift_jis,
                  const std::vector<size_t>* source_line, std::vector<std::string>& records) {
  const LineMap map{source_line};
  Refusals refusals{source, map};
  if (!shift_jis && !valid_utf8(text) && reads_as_sjis(text)) refusals.hint(source_line == nullptr);
  if (shift_jis && beyond_ascii(text) && valid_utf8(text) && !reads_as_sjis(text)) {
    std::fprintf(stderr, "%s: this %s looks like UTF-8, not Shift-JIS: pack reads it without "
                 "--encoding=shift-jis\n", source.c_str(),
                 source == kStandardInput ? "text" : "file");
  }
  const DatabaseInfo& layout = kDatabaseTable[id];
  // A byte-order mark is no part of the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string record;
  size_t record_line = 1;  // source line of the record's first line
  size_t lines_in_record = 0;
  bool record_bad = false;
  bool pending_text = false;  // non-empty lines since the last terminator
  size_t line_number = 0;
  size_t start = 0;
  std::string sjis;
  CodeNameWarnings code_warnings(id);
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    ++line_number;
    if (lines_in_record == 0) record_line = line_number;

    if (!convert_line(line, line_number, shift_jis, refusals, sjis)) {
      record_bad = true;
      sjis.clear();
    }
    record += sjis;
    record += "\r\n";
    ++lines_in_record;
    if (!line.empty()) pending_text = true;
    if (line.size() < 2 || line[0] != '-' || line[1] != '-') continue;

    // The terminator: the record is complete.
    // A short record is packed as written (field extraction then runs on into the next
    // record, which tests of that case want), but the tool says so.
    if (lines_in_record - 1 < layout.head_lines()) {
      std::fprintf(stderr,
                   "%s:%zu: warning: record of %zu lines before its terminator; %s records "
                   "have %d field and free lines\n",
                   source.c_str(), map(record_line), lines_in_record - 1, layout.tool_name,
                   layout.head_lines());
    }
    if (!record_bad && check_packed_record(record, id, record_line, refusals)) {
      code_warnings.add(record, [&](size_t line_in_record) {
        return source + ":" + std::to_string(map(record_line + line_in_record));
      });
      records.push_back(record);
    }
    record.clear();
    lines_in_record = 0;
    record_bad = false;
    pending_text = false;
  }
  if (pending_text) refusals.add(record_line, "last record has no terminator line \"--\"");
  (void)code_warnings.print(stderr, source + ": ");
  if (refusals.count > refusals.shown) {
    std::fprintf(stderr, "%s: %d more refusals not shown\n", source.c_str(),
                 refusals.count - refusals.shown);
  }
  return refusals.count == 0;
}

}  // namespace

bool read_whole_file(Files& files, const std::string& path, std::string& out, off_t largest) {
  out.clear();
  const Handle h = files.open_read(path);
  if (h == kNoHandle) return false;
  const off_t size = files.size(h);
  bool ok = size >= 0 && size <= largest;
  if (ok) {
    out.resize(static_cast<size_t>(size));
    const IoResult r = files.read_at(h, out.data(), out.size(), 0);
    ok = r.bytes == static_cast<ssize_t>(out.size());
  }
  files.close(h);
  if (size > largest) errno = EFBIG;
  return ok;
}

bool read_standard_input(std::string& out, off_t largest) {
  out.clear();
  char chunk[1 << 16];
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, stdin);
    out.append(chunk, got);
    if (static_cast<off_t>(out.size()) > largest) {
      errno = EFBIG;
      return false;
    }
    if (got < sizeof chunk) return std::ferror(stdin) == 0;
  }
}

bool read_data_file(Files& files, const std::string& path, std::string& out, off_t* file_size) {
  out.clear();
  const Handle h = files.open_read(path);
  if (h == kNoHandle) return false;
  const off_t size = files.size(h);
  if (file_size != nullptr) *file_size = size;
  off_t extent = size;
  if (size > kLargestDataFile) {
    // Only what the program reads of it: the header, and the first window of bytes of
    // each record that starts inside the file.
    char header[kHeaderSize];
    const IoResult got = files.read_at(h, header, sizeof header, 0);
    int32_t offsets[kRecordsPerFile];
    parse_header(header, got.bytes > 0 ? static_cast<size_t>(got.bytes) : 0, offsets);
    extent = static_cast<off_t>(kHeaderSize);
    for (int32_t offset : offsets) {
      if (offset >= 0 && offset < size) {
        const off_t window_end = offset + static_cast<off_t>(kRecordBufferSize);
        extent = std::max(extent, std::min(size, window_end));
      }
    }
  }
  bool ok = size >= 0 && extent <= kLargestDataFileRead;
  if (ok) {
    out.resize(static_cast<size_t>(extent));
    const IoResult r = files.read_at(h, out.data(), out.size(), 0);
    ok = r.bytes == static_cast<ssize_t>(out.size());
  }
  files.close(h);
  if (ok) return true;
  if (extent > kLargestDataFileRead) errno = EFBIG;
  out.clear();
  return false;
}

bool unreadable_data_file(Files& files, const std::string& dir, uint8_t database_id, int number,
                          const char* command) {
  return unreadable_file(files, dir, data_file_name(kDatabaseTable[database_id].prefix, number),
                         command);
}

bool unreadable_file(Files& files, const std::string& dir, const std::string& name,
                     const char* command) {
  const OpenedFile f = files.open_found(dir, name);
  if (f.handle != kNoHandle) {
    files.close(f.handle);
    return false;
  }
  if (!f.found) return false;
  std::fprintf(stderr, "veldor-data %s: %s%s: cannot be read: %s\n", command, dir.c_str(),
               name.c_str(), std::strerror(errno));
  return true;
}

bool prepare_output_dir(Files& files, const std::string& dir, std::string& prefix) {
  prefix = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  // Each missing directory of the path in turn, from the top.
  for (size_t end = prefix.find('/', 1); end != std::string::npos;
       end = prefix.find('/', end + 1)) {
    const std::string part = prefix.substr(0, end);
    if (!files.same_directory(part, part)) (void)files.create_directory(part);
  }
  return files.same_directory(prefix, prefix);
}

std::string database_names() {
  std::string names;
  for (uint8_t id = 1; id <= kDatabaseCount; ++id) {
    // Three names would read "a, b and c": a comma before the middle ones and " and " before the
    // last.
    if (id > 1) names += id == kDatabaseCount ? " and " : ", ";
    names += kDatabaseTable[id].tool_name;
  }
  return names;
}

int command_error(const char* command, const std::string& message) {
  std::fprintf(stderr, "veldor-data %s: %s\n", command, message.c_str());
  return kCannotRun;
}

// An empty name means that --db was not given, which gets its own message. Callers return the
// result as their exit status.
int unknown_database(const char* command, const std::string& name) {
  if (name.empty()) {
    std::fprintf(stderr, "veldor-data %s: needs --db NAME, one of %s\n", command,
                 database_names().c_str());
  } else {
    std::fprintf(stderr, "veldor-data %s: unknown database \"%s\"; the databases are %s\n",
                 command, name.c_str(), database_names().c_str());
  }
  return kCannotRun;
}

bool existing_dir(Files& files, const char* command, const std::string& arg, std::string& dir) {
  dir = arg.empty() || arg.back() == '/' ? arg : arg + "/";
  if (files.same_directory(dir, dir)) return true;
  std::fprintf(stderr, "veldor-data %s: %s: %s\n", command, arg.c_str(),
               files.entry_exists(arg) ? "not a directory" : "no such directory");
  return false;
}

// pack -o DIR alone: finishes a repack of DIR that was cut short.
int finish_only(Files& files, const Options& o) {
  std::string dir;
  if (!existing_dir(files, "pack", o.output, dir)) return kCannotRun;
  DirectoryLock lock(files, dir);
  if (!lock.lock() || !finish_unfinished_repack(files, dir)) return kFaults;
  return kDone;
}

int pack(Files& files, const Options& o) {
  if (o.db.empty() && o.inputs.empty() && !o.output.empty()) return finish_only(files, o);
  const uint8_t id = database_by_name(o.db);
  if (id == kNoDatabase) return unknown_database("pack", o.db);
  if (o.inputs.size() != 1 || o.output.empty()) {
    std::fprintf(stderr, "veldor-data pack: needs one source file and -o DIR\n");
    return kCannotRun;
  }
  // "-" is standard input, named so in messages.
  const std::string source = o.inputs[0] == "-" ? kStandardInput : o.inputs[0];
  std::string text;
  if (!(o.inputs[0] == "-" ? read_standard_input(text, kLargestSource)
                           : read_whole_file(files, source, text, kLargestSource))) {
    // A FIFO, a device or a directory is refused unopened (ENXIO), as every file the
    // tool reads is.
    const char* why = errno == EFBIG   ? "larger than 100 data files can hold"
                      : errno == ENXIO ? "not a regular file"
                                       : std::strerror(errno);
    std::fprintf(stderr, "%s: cannot be read: %s\n", source.c_str(), why);
    return kFaults;
  }
  TextSource converted;
  if (o.source_format != SourceFormat::kText) {
    if (o.shift_jis) {
      std::fprintf(stderr, "veldor-data pack: --encoding=shift-jis is for the text form; "
                           "what export writes is UTF-8\n");
      return kCannotRun;
    }
    if (!exported_to_text(o.source_format == SourceFormat::kCsv, id, text, source, converted)) {
      std::fprintf(stderr, "%s: refused; no data file written\n", source.c_str());
      return kFaults;
    }
    text = std::move(converted.text);
  }
  std::vector<std::string> records;
  if (!parse_source(text, id, source, o.shift_jis,
                    o.source_format != SourceFormat::kText ? &converted.source_line : nullptr,
                    records)) {
    std::fprintf(stderr, "%s: refused; no data file written\n", source.c_str());
    return kFaults;
  }
  if (records.empty()) {
    std::fprintf(stderr, "%s: no records; no data file written\n", source.c_str());
    return kFaults;
  }
  const size_t file_count = (records.size() + kRecordsPerFile - 1) / kRecordsPerFile;
  const int last = o.first + static_cast<int>(file_count) - 1;
  if (last > kLastFileNumber) {
    std::fprintf(stderr,
                 "%s: %zu records need files %d to %d, beyond file number 99; no data file "
                 "written\n",
                 source.c_str(), records.size(), o.first, last);
    return kFaults;
  }
  std::string dir;
  if (!prepare_output_dir(files, o.output, dir)) {
    std::fprintf(stderr, "%s: cannot create the directory\n", o.output.c_str());
    return kFaults;
  }
  std::map<int, std::string> written;  // the new data files by number
  for (size_t f = 0; f < file_count; ++f) {
    const size_t begin = f * kRecordsPerFile;
    const size_t end = std::min(records.size(), begin + kRecordsPerFile);
    const std::vector<std::string> part(records.begin() + static_cast<long>(begin),
                                        records.begin() + static_cast<long>(end));
    written[o.first + static_cast<int>(f)] = build_data_file(id, part);
  }

  // The directory stays locked until the pack is done: no memo save, index build or other
  // pack comes between what it reads and what it writes.
  DirectoryLock lock(files, dir);
  if (!lock.lock() || !finish_unfinished_repack(files, dir)) return kFaults;
  // Memos and index files of the data files replaced: decided before anything is written.
  Repack repack(files, dir, id, written);
  if (!repack.plan(o.drop_memos)) return kFaults;

  Transaction transaction(files, dir);
  for (const auto& [number, bytes] : written) {
    const std::string name = data_file_name(kDatabaseTable[id].prefix, number);
    if (!transaction.stage(files.resolve(dir, name).substr(dir.size()), bytes)) return kFaults;
  }
  if (!repack.stage(transaction)) return kFaults;
  const Transaction::Outcome outcome = transaction.commit();
  if (outcome == Transaction::Outcome::kNotStarted) return kFaults;
  for (const std::string& name : repack.stale_indexes()) {
    std::fprintf(stderr, "%s: rebuilt from the new data files, as the old one no longer "
                         "matched them\n", name.c_str());
  }
  if (outcome == Transaction::Outcome::kUnfinished) return kFaults;
  // The summary: the records packed, and the empty records that fill the last file.
  const char* prefix = kDatabaseTable[id].prefix;
  std::string names = data_file_name(prefix, o.first);
  if (last > o.first) names += " to " + data_file_name(prefix, last);
  const size_t empty_slots = file_count * kRecordsPerFile - records.size();
  std::fprintf(stderr, "%s: %zu record%s, %zu empty slot%s\n", names.c_str(), records.size(),
               records.size() == 1 ? "" : "s", empty_slots, empty_slots == 1 ? "" : "s");
  return kDone;
}

int unpack(Files& files, const Options& o) {
  const uint8_t id = database_by_name(o.db);
  if (id == kNoDatabase) return unknown_database("unpack", o.db);
  if (o.inputs.size() != 1) {
    std::fprintf(stderr, "veldor-data unpack: needs one directory\n");
    return kCannotRun;
  }
  std::string dir;
  if (!existing_dir(files, "unpack", o.inputs[0], dir)) return kCannotRun;
  if (const int status = check_readable_directory(files, dir, "unpack")) return status;
  int status = kDone;
  int last_file = -1;
  for (int n = 0; n <= kLastFileNumber; ++n) {
    if (files.regular_exists(dir, data_file_name(kDatabaseTable[id].prefix, n))) last_file = n;
  }
  const std::string empty = empty_record(id);
  for (int n = 0; n <= last_file; ++n) {
    const std::string name = data_file_name(kDatabaseTable[id].prefix, n);
    if (!files.regular_exists(dir, name)) continue;
    std::string bytes;
    if (!read_data_file(files, files.resolve(dir, name), bytes)) {
      std::fprintf(stderr, "%s%s: cannot be read: %s\n", dir.c_str(), name.c_str(),
                   std::strerror(errno));
      status = kFaults;
      continue;
    }
    int32_t offsets[kRecordsPerFile];
    parse_header(bytes.data(), std::min(bytes.size(), kHeaderSize), offsets);
    // The empty records that end the last data file are the fillers pack adds: left out,
    // as pack puts them back (its first slot stays, so that the file is made again).
    int slots = static_cast<int>(kRecordsPerFile);
    while (n == last_file && slots > 1) {
      const std::string_view record = record_text(bytes, offsets, slots - 1);
      if (!record.empty() && record != empty) break;
      --slots;
    }
    std::string out;
    for (int slot = 0; slot < slots; ++slot) {
      std::string_view record = record_text(bytes, offsets, slot);
      if (record.empty()) record = empty;  // a slot pointing nowhere
      std::string text = sjis_to_utf8(record);
      std::string lf;  // CR LF back to LF
      lf.reserve(text.size());
      for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lf += text[i];
      }
      if (!lf.empty() && lf.back() != '\n') lf += '\n';
      size_t last_line = lf.rfind('\n', lf.size() >= 2 ? lf.size() - 2 : 0);
      last_line = last_line == std::string::npos || lf.size() < 2 ? 0 : last_line + 1;
      if (lf.compare(last_line, 2, "--") != 0) lf += "--\n";  // cut or missing record
      out += lf;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
  return status;
}

}  // namespace veldor::data_tool
