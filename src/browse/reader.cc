// Record reader: one hit at a time, read line by line through the text stream of the
// open data file. Fields come first with their labels and continuation lines, then the
// memo, then the body eighteen lines a page. Page-back re-reads the record from its start.
#include "browse/reader.h"

#include <cstring>
#include <string>
#include <string_view>

#include "browse/reader_texts.h"
#include "session/input.h"
#include "session/output.h"
#include "session/quit.h"
#include "session/session.h"
#include "store/data_file.h"
#include "store/memo.h"
#include "platform/sjis_bytes.h"

namespace veldor {
namespace {

constexpr size_t kFieldLine = 999;  // field lines are read in pieces of this many bytes
constexpr size_t kBodyLine = 79;    // body, free lines and skipped lines
constexpr int kPageLines = 18;
constexpr size_t kWrapLimit = 59;   // a text of at most this many bytes prints whole
constexpr size_t kWrapRun = 57;     // longest run printed before a continuation line
constexpr unsigned char kVoicedMark = 0xDE;  // ﾞ

namespace t = texts;
using Printer = ReaderPrinter;

// Commands of the reader's own prompt.
enum class Command : uint8_t {
  kNone, kBack, kForm, kMain, kRestart, kSubMenu, kMemo, kStop, kNext
};

ReaderCommand as_reader_command(Command c) {
  switch (c) {
    case Command::kMain: return ReaderCommand::kMain;
    case Command::kSubMenu: return ReaderCommand::kSubMenu;
    case Command::kForm: return ReaderCommand::kBack;
    default: return ReaderCommand::kNone;
  }
}

// Reads one piece of a line, at most n bytes (dest holds n + 1) and ending on a character
// boundary, so no character is split between two pieces; an empty text at the end. Every
// line the reader shows, counts or skips comes through here.
size_t read_piece(Session& s, char* dest, size_t n) {
  dest[0] = '\0';
  return s.data.stream.read_piece(dest, n);
}

// A field line keeps its line end; one that could not be read prints as an empty line.
void read_field(Session& s, char* dest) {
  if (read_piece(s, dest, kFieldLine) == 0) std::strcpy(dest, "\n");
}

bool record_end(const char* line, size_t got) {
  return got == 0 || (line[0] == '-' && line[1] == '-');
}

// Blanks the prompt and its answer and leaves the cursor at the start of the prompt's row.
// The erase goes one row up from the answer's line end and blanks as many columns as a
// prompt and a one-letter answer take. On a terminal a longer answer is blanked too: an
// answer that filled the line (it has no line end) gets one first, rows the prompt and
// answer wrapped onto are blanked on the way up, and the prompt's row beyond the erase.
void erase_reader_prompt(Session& s) {
  // The erase's blanks: all but its "\e[A" and CR (and the string's NUL).
  static constexpr int kErased = sizeof t::kReaderErase - 1 - 4;
  start_row(s);
  const Console::EndedLine line = s.console.ended_line();
  std::string erase;
  for (int i = 0; i < line.rows; ++i) erase += t::kRowUpBlank;
  erase += t::kReaderErase;
  if (line.rows >= 0 && line.columns > kErased) erase += t::kBlankToEnd;
  put_screen(s, erase);
}

// On a terminal the prompt begins a row of its own, so that its erase blanks the prompt
// and never the piece of a long line before it.
Command reader_prompt(Session& s) {
  for (;;) {
    start_row(s);
    put_screen(s, t::kReaderPrompt);
    const uint8_t answer = prompt_command(s, "MSFNRBCWHQmsfnrbcwhq", 0, ReturnMeans::kNext);
    erase_reader_prompt(s);
    switch (answer) {
      case 'B': return Command::kBack;
      case 'F': return Command::kForm;
      case 'M': return Command::kMain;
      case 'R': return Command::kRestart;
      case 'S': return Command::kSubMenu;
      case 'W': return Command::kMemo;
      case 'C': return Command::kStop;
      case 'N': return Command::kNext;
      case 'H': show_help(s, "MSFNRBCWHQ"); break;
      case 'Q': confirm_quit(s); break;
      default: break;
    }
  }
}

void show_fields(Session& s, const ReaderLayout& layout, int slot) {
  char line[kFieldLine + 1];
  for (int i = 0; i < layout.row_count; ++i) {
    const ReaderRow& row = layout.rows[i];
    read_field(s, line);
    switch (row.printer) {
      case Printer::kSkip:
        break;
      case Printer::kText:
        put_text(s, row.label);
        wrap_text(s, line);
        break;
      case Printer::kNames:
        put_text(s, row.label);
        wrap_names(s, line);
        break;
      case Printer::kYearCountry: {
        std::string joined(line);
        // The year's line end; a year that ends the file without one keeps every byte.
        if (!joined.empty() && joined.back() == '\n') joined.pop_back();
        joined += t::kYearCountryJoin;
        read_field(s, line);
        joined += line;
        put_text(s, row.label);
        wrap_text(s, joined.c_str());
        break;
      }
    }
  }
  std::string memo = t::kMemoLine;
  memo += s.memo.text(slot);
  memo += "\n\n";
  put_file_text(s, memo);
  char free_line[kBodyLine + 1];
  for (int i = 0; i < s.database().free_lines; ++i) {
    read_piece(s, free_line, kBodyLine);
    put_file_text(s, free_line);
  }
}

}  // namespace

void save_memo(Session& s) {
  const int file_number = s.memo.loaded - 1;
  MemoSaveContext context{&s.data_dir, {}, {}};
  if (s.data.open_number == file_number + 1 && s.data.identity) {
    context.data_file =
        s.files.resolve(s.data_dir, data_file_name(s.database().prefix, file_number));
    context.read_from = s.data.identity;
  }
  switch (save_memo_block(s.memo, s.files, context)) {
    case MemoSaveResult::kSaved:
      return;
    case MemoSaveResult::kReplaced:
      // The data file was replaced (a repack) since the record was read: the slot shown
      // may hold another record now. Said as for a full disk; then the record is read
      // afresh, with the memos the file holds now, and shown again from its top.
      end_if_signalled(s);
      put_screen(s, t::kMemoDiskFull);
      wait_for_key(s);
      close_data_file(s.data, s.files);
      forget_memo_block(s.memo);
      load_memo_directory(s.memo, s.files, memo_file_path(s.database_files()));
      open_data_file(s.data, s.database_files(), file_number);
      load_memo_block(s.memo, s.files, file_number);
      return;
    case MemoSaveResult::kNotOpened:
      // Nothing was written (a read-only file or directory, a link, no descriptor left, a
      // lock that cannot be had): say so, as for a full disk, and show the memos as the
      // file holds them.
      end_if_signalled(s);  // a lock wait cut short by a signal
      put_screen(s, t::kMemoDiskFull);
      wait_for_key(s);
      load_memo_directory(s.memo, s.files, memo_file_path(s.database_files()));
      load_memo_block(s.memo, s.files, file_number);
      return;
    case MemoSaveResult::kShortWrite:
      // The typed memo stays in memory until the block is loaded again.
      put_screen(s, t::kMemoDiskFull);
      wait_for_key(s);
      return;
  }
}

namespace {

// Lets the user edit the record's memo and saves the block. The memo is edited as it is
// shown; the entry takes the edited text only when it differs from that.
void write_memo(Session& s, int slot) {
  put_text(s, t::kMemoAsk);
  put_text(s, t::kMemoRuler);
  put_text(s, t::kMemoEntry);
  char edited[kMemoMaxText + 1];
  s.memo.copy_text(slot, edited);
  read_line(s, edited);
  s.memo.edited_slot = s.memo.put_edited(slot, edited) ? slot : MemoState::kNoEntryChanged;
  save_memo(s);
}

// Prints the first n bytes of record text.
void put_bytes(Session& s, const char* text, size_t n) {
  put_file_text(s, std::string_view(text, n));
}

// Length of the first piece of a long text: whole characters up to 57 bytes, and a
// voiced mark that follows them.
size_t wrap_run(const char* text) {
  size_t i = 0;
  for (;;) {
    const size_t width = is_sjis_lead(static_cast<unsigned char>(text[i])) ? 2 : 1;
    if (i + width > kWrapRun) break;
    i += width;
  }
  if (static_cast<unsigned char>(text[i]) == kVoicedMark) ++i;
  return i;
}

}  // namespace

void wrap_text(Session& s, const char* text) {
  while (std::strlen(text) > kWrapLimit) {
    const size_t run = wrap_run(text);
    put_bytes(s, text, run);
    put_text(s, t::kContinuation);
    text += run;
  }
  put_file_text(s, text);
}

void wrap_names(Session& s, char* text) {
  while (std::strlen(text) > kWrapLimit) {
    // The last separator within bytes 0 to 58, scanned byte by byte.
    size_t separator = 0, skip = 0;
    for (size_t b = 0; b < kWrapLimit; ++b) {
      if (text[b] == '/') {
        separator = b;
        skip = 1;
      } else if (static_cast<unsigned char>(text[b]) == 0x81 &&
                 static_cast<unsigned char>(text[b + 1]) == 0x5E) {
        separator = b;
        skip = 2;
      }
    }
    if (skip == 0) {
      // No separator: cut as a long field is cut, and go on with the rest.
      const size_t run = wrap_run(text);
      put_bytes(s, text, run);
      put_text(s, t::kContinuation);
      text += run;
      continue;
    }
    text[separator] = '\0';
    put_file_text(s, text);
    put_text(s, t::kContinuation);
    text += separator + skip;
    if (*text == ' ') ++text;
  }
  put_file_text(s, text);
}

namespace {

// One record on the reader's screen: how far into it the reading has come.
struct RecordView {
  Session& s;
  const ReaderLayout& layout;
  int slot;
  int16_t line_count = 0;  // lines read from the record's start
  bool at_end = false;     // its terminator line has been read
  char line[kBodyLine + 1] = {};
};

// Reads the next line piece; at the record's end marks the view ended and clears the
// stream's end, so later reads go on. True at the record's end.
bool read_body_line(RecordView& v) {
  const size_t got = read_piece(v.s, v.line, kBodyLine);
  if (!record_end(v.line, got)) return false;
  v.at_end = true;
  v.s.data.stream.clear_end();
  return true;
}

// The record from its start: the rule, the fields, the memo and the free lines, the rule,
// and for databases with free lines the first body line.
void show_top(RecordView& v) {
  Session& s = v.s;
  v.at_end = false;
  seek_record(s.data, v.slot);
  put_text(s, "\n");
  put_text(s, t::kRule);
  show_fields(s, v.layout, v.slot);
  v.line_count = static_cast<int16_t>(v.layout.line_count);
  put_text(s, t::kRule);
  if (s.database().free_lines > 0) {
    put_text(s, "\n");
    if (!read_body_line(v) && v.line[0] != '\n') put_file_text(s, v.line);
  }
}

// Shows the next page of the body, at most 18 lines. False when the record had ended
// before it, so the page is empty.
bool show_page(RecordView& v) {
  for (int i = 0; i < kPageLines; ++i) {
    v.line_count = static_cast<int16_t>(v.line_count + 1);
    if (read_body_line(v)) return i != 0;
    put_file_text(v.s, v.line);
  }
  return true;
}

// Goes back to the page before the one shown: two pages' lines back from the lines read,
// then the lines up to there read again. False when that lies before the body's start.
bool page_back(RecordView& v) {
  v.line_count = static_cast<int16_t>(v.line_count - 2 * kPageLines);
  if (v.line_count < 0) return false;
  put_text(v.s, t::kPageBack);
  seek_record(v.s.data, v.slot);
  for (int16_t i = 0; i < v.line_count; ++i) read_piece(v.s, v.line, kBodyLine);
  v.s.data.stream.clear_end();
  v.at_end = false;
  return true;
}

// The reader's prompt with its pages: N shows the next page, B the one before; returns
// the first command that leaves the pages (kRestart when B goes back past the top, kNone
// when N finds the record ended).
Command browse_pages(RecordView& v) {
  for (;;) {
    const Command c = reader_prompt(v.s);
    if (c == Command::kBack) {
      if (!page_back(v)) return Command::kRestart;
    } else if (c != Command::kNext || v.at_end) {
      return c;
    }
    if (!show_page(v)) return Command::kNone;
  }
}

}  // namespace

ReaderCommand show_record(Session& s, int position) {
  HitList& hits = s.hits;
  if (position < 1 || static_cast<uint32_t>(position) >= hits.capacity) return ReaderCommand::kNone;
  const uint8_t f = hits.file_numbers[position - 1];
  const uint8_t r = hits.record_indices[position - 1];
  if (f > kLastFileNumber || r >= kRecordsPerFile) return ReaderCommand::kNone;
  if (!is_database(s.database_id)) return ReaderCommand::kNone;
  open_data_file(s.data, s.database_files(), f);
  load_memo_block(s.memo, s.files, f);
  RecordView view{s, s.database().reader, r};
  for (;;) {
    show_top(view);
    const Command c = browse_pages(view);
    switch (c) {
      case Command::kMemo:
        write_memo(s, r);
        continue;
      case Command::kRestart:
        put_text(s, t::kBackToTop);
        continue;
      case Command::kForm:
      case Command::kMain:
      case Command::kSubMenu:
        return as_reader_command(c);
      default:
        return ReaderCommand::kNone;
    }
  }
}

void read_hits(Session& s) {
  HitList& hits = s.hits;
  ReaderCommand c = show_record(s, hits.position);
  while (c == ReaderCommand::kNone) {
    put_text(s, t::kNavPrompt);
    const uint8_t answer =
        prompt_command(s, "MSFBNRHQmsfbnrhq", hits.hit_count, ReturnMeans::kNext);
    switch (answer) {
      case 'N':
        if (hits.position >= hits.hit_count) {
          put_text(s, t::kNavNoNext);
        } else {
          ++hits.position;
          c = show_record(s, hits.position);
        }
        break;
      case 'B':
        if (hits.position > 1) {
          --hits.position;
          c = show_record(s, hits.position);
        } else {
          put_text(s, t::kNavNoPrevious);
        }
        break;
      case 'R':
        c = show_record(s, hits.position);
        break;
      case 'M': c = ReaderCommand::kMain; break;
      case 'S': c = ReaderCommand::kSubMenu; break;
      case 'F': c = ReaderCommand::kBack; break;
      case 'H': show_help(s, "MSFBNRHQ"); break;
      case 'Q': confirm_quit(s); break;
      default: {
        const uint16_t n = s.input.last_number;
        if (answer == 0 && s.input.last_command != 0 && n >= 1 && n <= hits.hit_count) {
          hits.position = n;
          c = show_record(s, hits.position);
        }
        break;
      }
    }
  }
  switch (c) {
    case ReaderCommand::kMain: s.screen_state = SCREEN_MAIN_MENU; break;
    case ReaderCommand::kSubMenu: s.screen_state = SCREEN_DB_MENU; break;
    default: s.screen_state = SCREEN_RESULT_LIST; break;
  }
}

}  // namespace veldor
