// Whole records read through the record buffer, and written out as text, TSV, JSON Lines
// or CSV.
#include <algorithm>
#include <cstring>

#include "platform/process.h"
#include "store/data_file.h"
#include "store/memo.h"
#include "store/record_format.h"
#include "store/record_walker.h"
#include "veldor_data/search.h"

namespace veldor::data_tool {

// ---- reading ------------------------------------------------------------------------

RecordReader::RecordReader(Files& files, const std::string& dir, uint8_t database_id,
                           DataFileState& data, MemoState& memo)
    : io_(files),
      dir_(dir),
      database_id_(database_id),
      data_(data),
      memo_(memo),
      files_(kLastFileNumber + 1) {
  // Room for the standard streams, the memo file and whatever else the process holds.
  constexpr unsigned long kSpare = 16;
  unsigned long room = kLastFileNumber + 1;
  if (const unsigned long limit = process::open_file_limit(); limit != 0) {
    room = limit > kSpare ? std::min(room, limit - kSpare) : 1;
  }
  open_limit_ = std::max<unsigned long>(room, 1);
}

RecordReader::~RecordReader() {
  for (DataFile& f : files_) {
    if (f.handle != kNoHandle) io_.close(f.handle);
  }
}

RecordReader::DataFile& RecordReader::data_file(uint8_t file_number) {
  DataFile& f = files_[file_number];
  f.last_use = ++uses_;
  if (f.handle != kNoHandle || (f.tried && !f.readable)) return f;
  if (open_count_ >= open_limit_) {
    // Too many open: the file used longest ago is closed; its header stays known.
    DataFile* oldest = nullptr;
    for (DataFile& other : files_) {
      if (other.handle != kNoHandle && (oldest == nullptr || other.last_use < oldest->last_use)) {
        oldest = &other;
      }
    }
    if (oldest != nullptr) {
      io_.close(oldest->handle);
      oldest->handle = kNoHandle;
      --open_count_;
    }
  }
  const std::string name = data_file_name(database_info(database_id_).prefix, file_number);
  f.handle = io_.open_found(dir_, name).handle;
  if (f.handle != kNoHandle) ++open_count_;
  if (!f.tried) {
    // The header as open_data_file reads it: 1000 bytes through the handle.
    f.tried = true;
    f.readable = f.handle != kNoHandle;
    for (int32_t& offset : f.offsets) offset = -1;
    if (f.readable) {
      char header[kHeaderSize];
      const IoResult r = io_.read_at(f.handle, header, kHeaderSize, 0);
      parse_header(header, r.bytes > 0 ? static_cast<size_t>(r.bytes) : 0, f.offsets);
    }
  }
  return f;
}

bool RecordReader::readable(uint8_t file_number) {
  return file_number <= kLastFileNumber && data_file(file_number).readable;
}

bool RecordReader::open_failed(uint8_t file_number) const {
  const DataFile& f = files_[file_number];
  return f.tried && !f.readable;
}

void RecordReader::read_head(uint8_t file_number, uint8_t slot) {
  DataFileState& d = data_;
  d.held = 0;
  if (file_number > kLastFileNumber || slot >= kRecordsPerFile) return;
  const DataFile& f = data_file(file_number);
  const int32_t offset = f.offsets[slot];
  if (f.handle == kNoHandle || offset < 0) return;
  const IoResult r = io_.read_at(f.handle, d.buffer.get(), kRecordHeadSize, offset);
  d.held = r.bytes > 0 ? static_cast<size_t>(r.bytes) : 0;
}

std::string_view RecordReader::record_bytes(uint8_t file_number, uint8_t slot) {
  DataFileState& d = data_;
  DataFile& f = data_file(file_number);
  if (f.handle == kNoHandle) return {};
  if (f.size < 0) f.size = io_.size(f.handle);
  // Any offset inside the file starts a record, as the program reads it.
  const int64_t offset = f.offsets[slot];
  if (offset < 0 || offset >= f.size) return {};
  const size_t limit = whole_record_limit(f.offsets, static_cast<size_t>(offset),
                                          static_cast<size_t>(f.size));
  // A record longer than the window is taken from its first kRecordBufferSize bytes.
  const size_t size = std::min(limit - static_cast<size_t>(offset), kRecordBufferSize);
  const IoResult r = io_.read_at(f.handle, d.buffer.get(), size, offset);
  d.held = r.bytes > 0 ? static_cast<size_t>(r.bytes) : 0;
  const std::string_view text(d.buffer.get(), d.held);
  return text.substr(0, find_terminator(text).before);
}

void RecordReader::read(uint8_t file_number, uint8_t slot, Record& out) {
  out.file_number = file_number;
  out.slot = slot;
  const DatabaseInfo& layout = kDatabaseTable[database_id_];
  out.fields.assign(layout.field_lines, std::string());
  out.free_lines.assign(layout.free_lines, std::string());
  out.body.clear();
  out.memo.clear();
  if (file_number > kLastFileNumber || slot >= kRecordsPerFile) return;

  if (memo_.loaded != file_number + 1) load_memo_block(memo_, io_, file_number);
  out.memo.assign(memo_.text(slot));

  // Lines before the terminator, each without its line end.
  const std::string_view text = record_bytes(file_number, slot);
  size_t line = 0;
  for (size_t start = 0; start < text.size(); ++line) {
    size_t end = text.find('\n', start);
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    start = next;
    // CR LF ends a line; a CR without its LF stays, as unpack keeps it.
    if (end < text.size() && !piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    if (line < layout.field_lines) {
      out.fields[line].assign(piece);
    } else if (line < layout.head_lines()) {
      out.free_lines[line - layout.field_lines].assign(piece);
    } else {
      out.body.emplace_back(piece);
    }
  }
}

// ---- writing ------------------------------------------------------------------------

namespace {

constexpr size_t kFlushSize = 64 * 1024;

void append_json_string(std::string_view text, std::string& out) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// A TSV field holds no tab or line end: they, and the backslash, are written as escapes.
void append_tsv_field(std::string_view text, std::string& out) {
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
}

// RFC 4180: a field that holds a comma, a quote or a line break is quoted, its quotes
// doubled.
void append_csv_field(std::string_view text, std::string& out) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The serial as the result list shows it, four digits: file number and slot.
std::string serial_text(uint8_t file_number, uint8_t slot) {
  const auto digit = [](int value) { return static_cast<char>('0' + value % 10); };
  const char serial[] = {digit(file_number / 10), digit(file_number), digit(slot / 10),
                         digit(slot)};
  return std::string(serial, sizeof serial);
}

}  // namespace

RecordWriter::RecordWriter(Format format, uint8_t database_id, bool terminal,
                           std::vector<Column> columns)
    : format_(format), database_id_(database_id), columns_(std::move(columns)),
      converter_(format == Format::kText && terminal) {
  if (columns_.empty()) columns_ = default_columns(database_id, format != Format::kTsv);
}

const std::string& RecordWriter::utf8(std::string_view sjis) {
  converted_.clear();
  converter_.convert(sjis, converted_);
  converter_.finish(converted_);
  return converted_;
}

void RecordWriter::put(std::string_view bytes) {
  out_ += bytes;
  if (out_.size() >= kFlushSize) {
    if (std::fwrite(out_.data(), 1, out_.size(), stdout) != out_.size()) failed_ = true;
    out_.clear();
  }
}

void RecordWriter::header() {
  if (format_ != Format::kTsv && format_ != Format::kCsv) return;
  const DatabaseInfo& layout = kDatabaseTable[database_id_];
  const char* separator = format_ == Format::kTsv ? "\t" : ",";
  std::string line;
  for (const Column& c : columns_) {
    const auto name = [&](const std::string& text) {
      if (!line.empty()) line += separator;
      line += text;
    };
    switch (c.kind) {
      case ColumnKind::kSerial:
        name("serial");
        break;
      case ColumnKind::kField:
        name(field_name(database_id_, c.field));
        break;
      case ColumnKind::kMemo:
        name("memo");
        break;
      case ColumnKind::kFree:
        for (int i = 1; i <= layout.free_lines; ++i) name("free" + std::to_string(i));
        break;
      case ColumnKind::kBody:
        name("body");
        break;
    }
  }
  line += format_ == Format::kCsv ? "\r\n" : "\n";
  put(line);
}

void RecordWriter::list_line(uint8_t file_number, uint8_t slot, std::string_view sjis_line) {
  // "   1. " + columns + " [ffrr]\n": the columns alone, blanks at their end cut, and a
  // control byte (but the tab) shown as "?", as the screens show it.
  constexpr size_t kNumber = 6;
  constexpr size_t kSerial = 8;
  std::string columns;
  if (sjis_line.size() >= kNumber + kSerial) {
    columns.assign(sjis_line.substr(kNumber, sjis_line.size() - kNumber - kSerial));
  }
  while (!columns.empty() && columns.back() == ' ') columns.pop_back();
  for (char& c : columns) {
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) c = '?';
  }
  std::string line = serial_text(file_number, slot);
  if (!columns.empty()) line += "  " + utf8(columns);
  line += '\n';
  put(line);
}

void RecordWriter::record(const Record& r) {
  if (format_ == Format::kText) return;
  std::string line;
  // One cell of TSV or CSV, or one value of JSON under its key.
  const auto cell = [&](const char* key, std::string_view sjis) {
    if (format_ == Format::kJson) {
      line += line.empty() ? "{\"" : ",\"";
      line += key;
      line += "\":";
      append_json_string(utf8(sjis), line);
      return;
    }
    if (!line.empty()) line += format_ == Format::kTsv ? '\t' : ',';
    if (format_ == Format::kTsv) {
      append_tsv_field(utf8(sjis), line);
    } else {
      append_csv_field(utf8(sjis), line);
    }
  };
  // Lines: a JSON array; in TSV and CSV one cell each (free lines) or one cell of them
  // joined by line feeds (the body), as spreadsheets join the lines of a cell. A last line
  // that is empty gets a line feed of its own, so that a body of one empty line is no
  // empty cell, which stands for no body.
  const auto lines = [&](const char* key, const std::vector<std::string>& all, bool joined) {
    if (format_ == Format::kJson) {
      line += line.empty() ? "{\"" : ",\"";
      line += key;
      line += "\":[";
      for (size_t i = 0; i < all.size(); ++i) {
        if (i > 0) line += ',';
        append_json_string(utf8(all[i]), line);
      }
      line += ']';
    } else if (joined) {
      std::string text;
      for (size_t i = 0; i < all.size(); ++i) {
        if (i > 0) text += '\n';
        text += all[i];
      }
      if (!all.empty() && all.back().empty()) text += '\n';
      cell(key, text);
    } else {
      for (const std::string& one : all) cell(key, one);
    }
  };
  for (const Column& c : columns_) {
    switch (c.kind) {
      case ColumnKind::kSerial:
        cell("serial", serial_text(r.file_number, r.slot));
        break;
      case ColumnKind::kField:
        cell(field_name(database_id_, c.field), r.fields[static_cast<size_t>(c.field)]);
        break;
      case ColumnKind::kMemo:
        cell("memo", r.memo);
        break;
      case ColumnKind::kFree:
        lines("free", r.free_lines, false);
        break;
      case ColumnKind::kBody:
        lines("body", r.body, true);
        break;
    }
  }
  if (format_ == Format::kJson) line += line.empty() ? "{}" : "}";
  line += format_ == Format::kCsv ? "\r\n" : "\n";
  put(line);
}

bool RecordWriter::finish() {
  if (!out_.empty() && std::fwrite(out_.data(), 1, out_.size(), stdout) != out_.size()) {
    failed_ = true;
  }
  out_.clear();
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) failed_ = true;
  return !failed_;
}

}  // namespace veldor::data_tool
