// The result list's line of a hit, composed per database from the record's head.
#include "engine/list_line.h"

#include "platform/sjis_bytes.h"
#include "store/database.h"
#include "text/format.h"
#include "text/narrow.h"
#include "text/text.h"

namespace veldor {
namespace {

constexpr size_t kFieldSize = 1001;  // copy_record_line's largest line and its NUL

// Fields of a record head, by line number.
class RecordHead {
 public:
  RecordHead(const char* text, size_t held) : text_(text), held_(held) {}
  // Nothing was read: the hit's file or record is gone.
  bool empty() const { return held_ == 0; }
  std::string field(uint16_t line) {
    copy_record_line(buffer_, text_, text_ + held_, line);
    return buffer_;
  }
  std::string narrowed(uint16_t line) {
    field(line);
    narrow_for_display(buffer_, buffer_);
    return buffer_;
  }

 private:
  const char* text_;
  size_t held_;
  char buffer_[kFieldSize];
};

// The title column: the joined text, or the first field alone when the joined text is
// longer than the column; blank for a record that could not be read.
std::string title_or_first(const RecordHead& head, const std::string& first,
                           const std::string& joined, size_t width) {
  if (head.empty()) return std::string();
  return joined.size() > width ? first : joined;
}

// A column of `width` bytes (the format's precision) that would be cut inside a
// double-byte character: the character is left out and a space takes its place, so the
// column keeps its width and no character is split. Any other text is left to the format.
std::string fit(const std::string& text, size_t width) {
  if (text.size() <= width || width == 0) return text;
  size_t at = 0;  // start of the character that holds the column's last byte
  while (at + 1 < width) at += is_sjis_lead(static_cast<unsigned char>(text[at])) ? 2 : 1;
  if (at != width - 1 || !is_sjis_lead(static_cast<unsigned char>(text[at]))) return text;
  return text.substr(0, at) + ' ';
}

}  // namespace

std::string list_line(uint8_t database_id, int p, uint8_t f, uint8_t r, const char* head_text,
                      size_t held) {
  if (!is_database(database_id)) return std::string();
  const ListLayout& layout = kDatabaseTable[database_id].list;
  RecordHead head(head_text, held);
  std::string title = head.field(0);
  if (layout.join_before != nullptr) {
    const std::string joined = layout.joined_narrowed ? head.narrowed(layout.joined_line)
                                                      : head.field(layout.joined_line);
    title = title_or_first(head, title, title + layout.join_before + joined + layout.join_after,
                           layout.title_width);
  }
  std::string row = format("%4.0d. ", p);
  row += format("%-*.*s", layout.title_width, layout.title_width,
                fit(title, layout.title_width).c_str());
  for (int i = 0; i < layout.column_count; ++i) {
    const ListColumn& column = layout.columns[i];
    row += column.before;
    row += format(column.conversion, fit(head.field(column.line), column.width).c_str());
    row += column.after;
  }
  row += format(" [%2.2d%2.2d]\n", f, r);
  return row;
}

}  // namespace veldor
