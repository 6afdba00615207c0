// JSON Lines and CSV sources (see record_sources.h).
#include "veldor_data/record_sources.h"

#include <cstdio>

#include "platform/encoding.h"
#include "store/catalogue.h"
#include "veldor_data/search.h"

namespace veldor::data_tool {
namespace {

// Refusals behind this many are still counted, though not printed, so that the closing message can
// give their number.
constexpr int kMaxReported = 20;

// One record's parts by column, as export names them.
struct Parts {
  // empty_parts() gives this and free_lines their full length from the start, so a key or column
  // the source leaves out becomes an empty line and the lines after it keep their places. Only
  // body grows with the input.
  std::vector<std::string> fields;
  std::vector<std::string> free_lines;
  std::vector<std::string> body;
};


// A JSON reader of one line: an object whose values are strings or arrays of strings,
// which is all that export writes.
class JsonLine {
 public:
  // The text is viewed, not copied, so the line must outlive the reader.
  explicit JsonLine(std::string_view text) : text_(text) {}

  // Calls take(key, values, is_array) for each member. False with *error set.
  template <typename Take>
  bool object(Take take, std::string* error) {
    skip();
    if (!eat('{')) return fail("a JSON object", error);
    skip();
    if (eat('}')) return end(error);
    for (;;) {
      std::string key;
      skip();
      if (!string(key)) return fail("a key in quotes", error);
      skip();
      if (!eat(':')) return fail("\":\" after a key", error);
      skip();
      std::vector<std::string> values;
      bool is_array = false;
      if (eat('[')) {
        is_array = true;
        skip();
        if (!eat(']')) {
          for (;;) {
            skip();
            values.emplace_back();
            if (!string(values.back())) return fail("a string in the array", error);
            skip();
            if (eat(']')) break;
            if (!eat(',')) return fail("\",\" or \"]\" in an array", error);
          }
        }
      } else {
        // A plain string is handed on as a list of exactly one value, so take may read values[0]
        // whenever is_array is false.
        values.emplace_back();
        if (!string(values.back())) return fail("a string or an array of strings", error);
      }
      // take sets the message itself when it refuses. It gets values as an lvalue that is not used
      // again here, so it may move the strings out.
      if (!take(key, values, is_array, error)) return false;
      skip();
      if (eat('}')) return end(error);
      if (!eat(',')) return fail("\",\" or \"}\" after a value", error);
    }
  }

 private:
  // A line feed is not among the blanks, since the caller has already split the input at line
  // feeds.
  void skip() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r')) ++at_;
  }
  bool eat(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // at_ counts from 0 and the message from 1: a line that begins with "[" is refused at byte 1.
  // The place is where reading stopped, which for a bad string lies inside the string. The false
  // it returns lets callers refuse in one statement.
  bool fail(const char* wanted, std::string* error) {
    *error = "not what export writes: " + std::string(wanted) + " expected at byte " +
             std::to_string(at_ + 1);
    return false;
  }
  bool end(std::string* error) {
    skip();
    return at_ == text_.size() || fail("the end of the line", error);
  }
  // Reads exactly four hex digits of either case and moves behind them: "00e9" gives 0xE9. On
  // false, *cp may hold part of a number and must not be used.
  bool hex4(unsigned long* cp) {
    if (at_ + 4 > text_.size()) return false;
    *cp = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return false;
      *cp = *cp * 16 + static_cast<unsigned long>(digit);
    }
    return true;
  }
  // Appends the decoded string to out, which callers pass in empty. On false, out keeps what was
  // decoded up to the fault.
  bool string(std::string& out) {
    if (!eat('"')) return false;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      // JSON wants control characters escaped. The cast matters where char is signed: the bytes of
      // a multibyte UTF-8 character would be negative there and be refused as well.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char e = text_[at_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned long cp = 0;
          if (!hex4(&cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00) {
            unsigned long low = 0;
            if (!eat('\\') || !eat('u') || !hex4(&low) || low < 0xDC00 || low >= 0xE000) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp < 0xE000) {
            // A low surrogate with no high one before it is no character and has no UTF-8 form.
            return false;
          }
          append_utf8(static_cast<char32_t>(cp), out);
          break;
        }
        default:
          return false;
      }
    }
    // The line ended before the closing quote.
    return false;
  }

  std::string_view text_;
  size_t at_ = 0;
};

// One CSV row (RFC 4180) from `at` on: its cells, and `at` moved behind its line end.
// False when a quoted cell does not end.
bool csv_row(std::string_view text, size_t& at, std::vector<std::string>& cells, size_t* lines) {
  // There is one cell from the start, so a blank row comes back as a single empty cell, not as
  // none. Both callers test for that.
  cells.assign(1, std::string());
  *lines = 1;
  bool quoted = false;
  bool was_quoted = false;
  while (at < text.size()) {
    const char c = text[at++];
    if (quoted) {
      // Within quotes a doubled quote stands for one: "a ""b""" reads as a "b". It has to be
      // tested before the single quote, which ends the quoted part.
      if (c == '"' && at < text.size() && text[at] == '"') {
        cells.back() += '"';
        ++at;
      } else if (c == '"') {
        quoted = false;
      } else {
        // Line feeds inside quotes do not end the row, but they do take up source lines, and the
        // caller needs the count to number the next row.
        if (c == '\n') ++*lines;
        cells.back() += c;
      }
    } else if (c == '"' && cells.back().empty() && !was_quoted) {
      // A quote opens a quoted cell only at the cell's beginning. In ab"c it is an ordinary
      // character.
      quoted = was_quoted = true;
    } else if (c == ',') {
      cells.emplace_back();
      was_quoted = false;
    } else if (c == '\n') {
      return true;
    } else if (c == '\r' && at < text.size() && text[at] == '\n') {
      // the CR of CR LF
    } else {
      // A CR with no line feed behind it also lands here and stays in the cell.
      cells.back() += c;
    }
  }
  // The last row needs no line end. Running out of text is a fault only inside quotes.
  return !quoted;
}

// The record's text lines; false with *error when a part cannot be a line of its own.
bool record_lines(const Parts& parts, std::vector<std::string>& lines, std::string* error) {
  // The order of the three loops below is the order of the text form: fields, free lines, body.
  // Empty fields and free lines are added too, because a line is known by its position.
  lines.clear();
  const auto add = [&](const std::string& line, const char* what) {
    // Breaks get this far from an \n escape in JSON or a quoted CSV cell. Let through, one would
    // shift the lines after it and put TextSource::source_line out of step with the text.
    if (line.find_first_of("\r\n") != std::string::npos) {
      *error = std::string(what) + " holds a line break, which a record line cannot hold";
      return false;
    }
    if (line.compare(0, 2, "--") == 0) {
      *error = std::string(what) + " begins with \"--\", which would end the record";
      return false;
    }
    lines.push_back(line);
    return true;
  };
  for (const std::string& f : parts.fields) {
    if (!add(f, "a field")) return false;
  }
  for (const std::string& f : parts.free_lines) {
    if (!add(f, "a free line")) return false;
  }
  for (const std::string& b : parts.body) {
    if (!add(b, "a body line")) return false;
  }
  return true;
}

// Holds a reference to the source name, which must outlive it.
struct Reporter {
  const std::string& source;
  int count = 0;
  void add(size_t line, const std::string& reason) {
    if (++count <= kMaxReported) std::fprintf(stderr, "%s:%zu: %s\n", source.c_str(), line, reason.c_str());
  }
  bool finish() const {
    // With 23 refusals, 20 have been printed and this reports 3 more.
    if (count > kMaxReported) {
      std::fprintf(stderr, "%s: %d more refusals not shown\n", source.c_str(), count - kMaxReported);
    }
    return count == 0;
  }
};

// The field line an export column name stands for, or -1.
int field_by_name(uint8_t database_id, std::string_view name) {
  // database_id indexes the table unchecked, so it must be a valid one.
  for (int i = 0; i < kDatabaseTable[database_id].field_lines; ++i) {
    if (name == field_name(database_id, i)) return i;
  }
  return -1;
}

void add_record(const std::vector<std::string>& lines, size_t source_line, TextSource& out) {
  for (const std::string& line : lines) {
    out.text += line;
    out.text += '\n';
    out.source_line.push_back(source_line);
  }
  out.text += "--\n";
  out.source_line.push_back(source_line);
}

Parts empty_parts(uint8_t database_id) {
  const DatabaseInfo& layout = kDatabaseTable[database_id];
  return Parts{std::vector<std::string>(layout.field_lines), std::vector<std::string>(layout.free_lines), {}};
}

// The result is true even when records were refused, since a bad line does not hinder reading the
// next. Refusals reach the caller through the report.
bool json_to_text(uint8_t database_id, std::string_view bytes, Reporter& report, TextSource& out) {
  const DatabaseInfo& layout = kDatabaseTable[database_id];
  size_t line_number = 0;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    // Counted before blank lines are skipped, so that the numbers stay those of the file.
    ++line_number;
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    Parts parts = empty_parts(database_id);
    std::string error;
    const auto take = [&](const std::string& key, std::vector<std::string>& values, bool is_array,
                          std::string* message) {
      const int field = field_by_name(database_id, key);
      // The serial and the memo must still be strings, but their values are dropped. A field given
      // twice keeps the last value.
      if (key == "serial" || key == "memo" || field >= 0) {
        if (is_array) {
          *message = "\"" + key + "\" holds an array, not a string";
          return false;
        }
        if (field >= 0) parts.fields[static_cast<size_t>(field)] = std::move(values[0]);
        return true;
      }
      if ((key == "free" && layout.free_lines > 0) || key == "body") {
        if (!is_array) {
          *message = "\"" + key + "\" holds a string, not an array of lines";
          return false;
        }
        if (key == "body") {
          parts.body = std::move(values);
        } else if (values.size() > static_cast<size_t>(layout.free_lines)) {
          *message = "\"free\" holds " + std::to_string(values.size()) + " lines; " +
                     layout.tool_name + " records have " + std::to_string(layout.free_lines);
          return false;
        } else {
          // Fewer lines than the layout has are accepted, and the rest stay empty.
          for (size_t i = 0; i < values.size(); ++i) parts.free_lines[i] = std::move(values[i]);
        }
        return true;
      }
      *message = std::string(layout.tool_name) + " records have no \"" + key + "\"";
      return false;
    };
    std::vector<std::string> lines;
    // The parts are checked only once the whole object has been read, so error holds the message
    // of whichever step failed first.
    if (!JsonLine(line).object(take, &error) || !record_lines(parts, lines, &error)) {
      report.add(line_number, error);
      continue;
    }
    add_record(lines, line_number, out);
  }
  return true;
}

// A bad record is reported and passed over. False is for faults that stop the reading: no header,
// an unknown column, or a quoted cell that does not end.
bool csv_to_text(uint8_t database_id, std::string_view bytes, Reporter& report, TextSource& out) {
  const DatabaseInfo& layout = kDatabaseTable[database_id];
  size_t at = 0;
  size_t line_number = 1;
  size_t lines = 0;
  std::vector<std::string> header;
  // Empty input counts as a whole row of one empty cell, so the second test is what catches it.
  if (!csv_row(bytes, at, header, &lines) || (header.size() == 1 && header[0].empty())) {
    report.add(1, "no header line naming the columns (as export writes it)");
    return false;
  }
  // What each column holds: a field line, a free line, the body, or nothing of the record.
  enum class Kind { kNone, kField, kFree, kBody };
  // Runs parallel to the header, so columns may come in any order.
  std::vector<std::pair<Kind, int>> columns;
  for (const std::string& name : header) {
    const int field = field_by_name(database_id, name);
    int free = 0;
    // Free columns are numbered from 1 with a single digit. With two free lines, "free1" and
    // "free2" match, while "free3" falls through to the unknown columns. With none, no digit
    // passes.
    if (name.compare(0, 4, "free") == 0 && name.size() == 5 && name[4] >= '1' &&
        name[4] <= '0' + layout.free_lines) {
      free = name[4] - '0';
    }
    if (field >= 0) {
      columns.emplace_back(Kind::kField, field);
    } else if (free > 0) {
      columns.emplace_back(Kind::kFree, free - 1);
    } else if (name == "body") {
      columns.emplace_back(Kind::kBody, 0);
    } else if (name == "serial" || name == "memo") {
      columns.emplace_back(Kind::kNone, 0);
    } else {
      report.add(1, "column \"" + name + "\": " + layout.tool_name + " records have no such field");
      return false;
    }
  }
  line_number += lines;
  std::vector<std::string> cells;
  while (at < bytes.size()) {
    const size_t row_line = line_number;
    const bool whole = csv_row(bytes, at, cells, &lines);
    line_number += lines;
    if (!whole) {
      report.add(row_line, "a quoted cell that does not end");
      // The open cell has taken in all the remaining text, so there is no further row to read.
      return false;
    }
    // A blank row is no record. A lone CR is let pass too, as can be left at the end of the text.
    if (cells.size() == 1 && cells[0].find_first_not_of('\r') == std::string::npos) continue;
    if (cells.size() != columns.size()) {
      report.add(row_line, std::to_string(cells.size()) + " cells; the header names " +
                               std::to_string(columns.size()));
      continue;
    }
    Parts parts = empty_parts(database_id);
    for (size_t i = 0; i < cells.size(); ++i) {
      const auto [kind, index] = columns[i];
      if (kind == Kind::kField) parts.fields[static_cast<size_t>(index)] = std::move(cells[i]);
      if (kind == Kind::kFree) parts.free_lines[static_cast<size_t>(index)] = std::move(cells[i]);
      // An empty cell means no body lines, where splitting it would give one empty line.
      if (kind == Kind::kBody && !cells[i].empty()) {
        // The body's lines are joined by line feeds in one cell; a line feed at its end
        // ends the last line (one that is empty), as export writes it.
        for (size_t s = 0;;) {
          // "a\nb" gives the lines a and b, "a\n" gives only a, and "a\n\n" gives a and an empty
          // line.
          size_t e = cells[i].find('\n', s);
          std::string body_line = cells[i].substr(s, e == std::string::npos ? e : e - s);
          // Body lines parted by CR LF inside the cell would otherwise be refused by
          // record_lines() for the CR.
          if (!body_line.empty() && body_line.back() == '\r') body_line.pop_back();
          parts.body.push_back(std::move(body_line));
          if (e == std::string::npos || e + 1 == cells[i].size()) break;
          s = e + 1;
        }
      }
    }
    std::vector<std::string> record;
    std::string error;
    if (!record_lines(parts, record, &error)) {
      report.add(row_line, error);
      continue;
    }
    // Body lines also carry the row's first line, not the line each stood on.
    add_record(record, row_line, out);
  }
  return true;
}

}  // namespace

bool exported_to_text(bool csv, uint8_t database_id, std::string_view bytes,
                      const std::string& source, TextSource& out) {
  out = TextSource{};
  // Left in place, the mark would become part of the first column's name, or stand before the
  // first "{", and that line would be refused.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);  // a byte-order mark
  Reporter report{source};
  const bool read = csv ? csv_to_text(database_id, bytes, report, out)
                        : json_to_text(database_id, bytes, report, out);
  // finish() comes first so that its count of refusals is printed even when reading stopped early.
  // On false, out may still hold the records that were accepted.
  return report.finish() && read;
}

}  // namespace veldor::data_tool
