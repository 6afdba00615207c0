// Result list: the hit list twenty to a page, a title column composed per database from
// the first 1000 bytes of each record, and the record reader behind a hit's number.
#include "browse/result_list.h"

#include <cstring>
#include <string>

#include "browse/reader.h"
#include "browse/result_list_texts.h"
#include "text/text.h"
#include "session/input.h"
#include "text/narrow.h"
#include "session/output.h"
#include "session/quit.h"
#include "session/session.h"
#include "store/data_file.h"
#include "platform/sjis_bytes.h"

namespace veldor {
namespace {

constexpr int kPageSize = 20;
constexpr size_t kFieldSize = 1001;  // copy_record_line's largest line and its NUL

// Fields of the record head in the record buffer, by line number.
class RecordHead {
 public:
  explicit RecordHead(Session& s) : s_(s) {}
  // Nothing was read: the hit's file or record is gone.
  bool empty() const { return s_.data.held == 0; }
  std::string field(uint16_t line) {
    const char* text = s_.data.buffer.get();
    copy_record_line(buffer_, text, text + s_.data.held, line);
    return buffer_;
  }
  std::string narrowed(uint16_t line) {
    field(line);
    narrow_for_display(buffer_, buffer_);
    return buffer_;
  }

 private:
  Session& s_;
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

std::string list_line(Session& s, int p, uint8_t f, uint8_t r) {
  if (!is_database(s.database_id)) return std::string();
  const ListLayout& layout = kDatabaseTable[s.database_id].list;
  RecordHead head(s);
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

// 1-based position of the last hit that exists in the arrays.
uint32_t last_position(const HitList& hits) {
  uint32_t last = hits.hit_count;
  if (hits.capacity == 0) return 0;
  if (last > hits.capacity - 1) last = hits.capacity - 1;
  return last;
}

bool leave_list(Session& s, uint8_t answer) {
  ScreenCode next;
  switch (answer) {
    case 'F':
      next = s.return_screen;
      break;
    case 'S':
      next = SCREEN_DB_MENU;
      break;
    case 'M':
      next = SCREEN_MAIN_MENU;
      break;
    default:
      return false;
  }
  s.screen_state = next;
  put_text(s, "\n");
  close_data_file(s.data, s.files);
  forget_memo_block(s.memo);
  return true;
}

}  // namespace

std::string hit_list_line(Session& s, uint32_t p, uint8_t f, uint8_t r) {
  return list_line(s, static_cast<int>(p), f, r);
}

void draw_list_page(Session& s) {
  HitList& hits = s.hits;
  put_text(s, "\n");
  close_data_file(s.data, s.files);
  forget_memo_block(s.memo);
  if (is_database(s.database_id)) put_text(s, kDatabaseTable[s.database_id].list.header);
  const uint32_t last = last_position(hits);
  for (uint32_t p = hits.position;
       p < hits.position + static_cast<uint32_t>(kPageSize) && p <= last; ++p) {
    const uint8_t r = hits.record_indices[p - 1];
    if (r == kEndMark) break;
    const uint8_t f = hits.file_numbers[p - 1];
    // A hit whose file or record is gone reads as an empty head: empty columns, its serial.
    s.data.held = 0;
    if (f <= kLastFileNumber && r < kRecordsPerFile) {
      open_data_file(s.data, s.database_files(), f);
      read_record_head(s.data, s.files, r);
    }
    put_file_text(s, list_line(s, static_cast<int>(p), f, r));
  }
  close_data_file(s.data, s.files);
  forget_memo_block(s.memo);
}

void show_result_list(Session& s) {
  HitList& hits = s.hits;
  if (hits.owner != s.database_id || hits.owner == kNoDatabase) {
    put_text(s, texts::kListEmpty);
    wait_for_key(s);
    s.screen_state = s.return_screen;
    put_text(s, "\n");
    return;
  }
  draw_list_page(s);
  for (;;) {
    put_text(s, texts::kListPrompt);
    const uint8_t answer = prompt_command(s, "MSFBNHQmsfbnhq", hits.hit_count, ReturnMeans::kNext);
    switch (answer) {
      case 'N':
        if (hits.position + kPageSize > hits.hit_count) {
          put_text(s, texts::kListNoNext);
        } else {
          hits.position = static_cast<uint16_t>(hits.position + kPageSize);
          draw_list_page(s);
        }
        continue;
      case 'B':
        if (hits.position == 1) {
          put_text(s, texts::kListNoPrevious);
        } else {
          hits.position =
              hits.position > kPageSize ? static_cast<uint16_t>(hits.position - kPageSize) : 1;
          draw_list_page(s);
        }
        continue;
      case 'H':
        show_help(s, "MSFNBHQ");
        continue;
      case 'Q':
        confirm_quit(s);
        continue;
      default:
        if (leave_list(s, answer)) return;
        break;
    }
    const uint16_t n = s.input.last_number;
    if (answer != 0 || s.input.last_command == 0 || n < 1 || n > last_position(hits)) continue;
    if (hits.record_indices[n - 1] == kEndMark) continue;
    hits.position = n;
    read_hits(s);
    return;
  }
}

}  // namespace veldor
