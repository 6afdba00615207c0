// search and export: their command lines, the criteria they give, and the runs of the
// program's own searches on a session without a terminal.
#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/code_lists.h"
#include "engine/list_line.h"
#include "engine/searches.h"
#include "platform/encoding.h"
#include "platform/process.h"
#include "store/catalogue.h"
#include "store/memo.h"
#include "store/record_format.h"
#include "text/text.h"
#include "veldor_data/arguments.h"
#include "veldor_data/search.h"
#include "veldor_data/tool.h"
#include "veldor_data/transaction.h"

namespace veldor::data_tool {
namespace {

struct Criterion {
  std::string option;  // as given: a name or a form line number
  std::string value;   // UTF-8
};

struct CommandLine {
  std::string db;
  std::vector<std::string> dirs;
  bool format_given = false;
  std::string format;
  std::string limit;
  bool keyword_given = false;
  std::string keyword;
  bool exact = false;
  bool fields_given = false;
  std::string fields;
  bool count = false;  // search: the number of hits only
  bool quiet = false;  // search: nothing but the status
  bool all = false;    // export: the empty records too
  bool help = false;
  std::vector<Criterion> criteria;
};

// A search or export being set up; `command` names it in messages.
struct Run {
  explicit Run(const char* name) : command(name) {}
  const char* command;
  uint8_t database_id = kNoDatabase;
  std::string dir;
  Format format = Format::kText;
  std::vector<Column> columns;  // --fields; none: the format's own
  long limit = 0;  // 0: every hit
};

bool takes_value(std::string_view name) {
  return name == "db" || name == "format" || name == "limit" || name == "keyword" ||
         name == "fields";
}

// The options that take no value, and the command that has each; false when `name` is
// none of them.
bool flag_option(std::string_view name, bool search, CommandLine& c, bool** flag) {
  struct Flag {
    const char* name;
    bool search;
    bool CommandLine::*member;
  };
  static constexpr Flag kFlags[] = {
      {"exact", true, &CommandLine::exact},
      {"count", true, &CommandLine::count},
      {"quiet", true, &CommandLine::quiet},
      {"all", false, &CommandLine::all},
  };
  for (const Flag& f : kFlags) {
    if (name == f.name && search == f.search) {
      *flag = &(c.*f.member);
      return true;
    }
  }
  return false;
}

// How search and export read an option alone: every long option but the flags and --help
// takes a value (the criteria among them).
bool option_takes_value(std::string_view name) {
  CommandLine unused;
  bool* flag = nullptr;
  const bool is_flag = name.size() > 2 && (flag_option(name.substr(2), true, unused, &flag) ||
                                           flag_option(name.substr(2), false, unused, &flag));
  return name.size() > 2 && name.substr(0, 2) == "--" && !is_flag && name != "--help";
}

// Gives the arguments after the command word their meaning. Returns 0, or the exit status
// of an error.
int parse_arguments(const char* command, bool search, const std::vector<std::string>& args,
                    CommandLine& c) {
  for (const Argument& a : read_arguments(args, option_takes_value)) {
    if (a.kind == Argument::Kind::kWord) {
      c.dirs.push_back(a.text);
      continue;
    }
    if (a.kind == Argument::Kind::kEndOfOptions) continue;
    if (a.text == "-h" || a.text == "--help") {
      c.help = true;
      continue;
    }
    if (a.text == "-q" && search) {
      c.quiet = true;
      continue;
    }
    if (a.text[1] != '-') return command_error(command, "unknown option " + a.text);
    const std::string name = a.name.substr(2);
    bool* flag = nullptr;
    if (flag_option(name, search, c, &flag)) {
      if (a.inline_value) return command_error(command, "--" + name + " takes no value");
      *flag = true;
      continue;
    }
    if (!takes_value(name) && !search) return command_error(command, "unknown option " + a.text);
    if (name.empty()) return command_error(command, "unknown option " + a.text);
    if (a.missing_value) return command_error(command, "--" + name + " needs a value");
    if (name == "db") {
      c.db = a.value;
    } else if (name == "format") {
      c.format_given = true;
      c.format = a.value;
    } else if (name == "fields") {
      c.fields_given = true;
      c.fields = a.value;
    } else if (name == "limit" && search) {
      c.limit = a.value;
    } else if (name == "keyword" && search) {
      c.keyword_given = true;
      c.keyword = a.value;
    } else if (!takes_value(name)) {
      c.criteria.push_back({name, a.value});
    } else {
      return command_error(command, "unknown option " + a.text);
    }
  }
  return 0;
}

// The database, the directory, the format and the limit. Returns 0 or an exit status.
int check_common(Files& files, const CommandLine& c, bool search, Run& run) {
  run.database_id = database_by_name(c.db);
  if (c.db.empty()) {
    return command_error(run.command,
                         "needs --db NAME (movies, music, books, places, cooking, trivia)");
  }
  if (run.database_id == kNoDatabase) {
    return command_error(run.command, "unknown database \"" + c.db + "\"");
  }
  if (c.dirs.size() != 1) return command_error(run.command, "needs one data directory");
  run.dir = c.dirs[0];
  if (!files.identity_of(run.dir)) {
    return command_error(run.command, run.dir + ": " + std::strerror(errno));
  }
  if (!files.is_directory(run.dir)) {
    return command_error(run.command, run.dir + ": not a directory");
  }
  if (run.dir.back() != '/') run.dir += '/';

  // The same formats in both commands (jsonl is json: one object a line); text is the
  // result list's lines, which only a search has.
  const std::string& f = c.format;
  if (search && (!c.format_given || f == "text")) {
    run.format = Format::kText;
  } else if (f == "tsv") {
    run.format = Format::kTsv;
  } else if (f == "json" || f == "jsonl" || (!search && !c.format_given)) {
    run.format = Format::kJson;
  } else if (f == "csv") {
    run.format = Format::kCsv;
  } else {
    return command_error(run.command, "unknown format \"" + f + "\" (" +
                                  (search ? "text, tsv, csv or json" : "tsv, csv or json") + ")");
  }
  if (c.fields_given) {
    if (run.format == Format::kText) {
      return command_error(run.command, "--fields needs --format tsv, csv or json");
    }
    std::string message;
    if (!parse_columns(run.database_id, c.fields, run.columns, &message)) {
      return command_error(run.command, message);
    }
  }
  if (!c.limit.empty()) {
    char* end = nullptr;
    errno = 0;
    run.limit = std::strtol(c.limit.c_str(), &end, 10);
    if (*end != '\0' || end == c.limit.c_str() || errno != 0 || run.limit < 1) {
      return command_error(run.command, "--limit needs a number of hits from 1 on: " + c.limit);
    }
  }
  return 0;
}

// Converts a criterion to the Shift-JIS bytes the form would hold; false after a message.
bool to_sjis(const char* command, const std::string& what, const std::string& utf8,
             std::string& sjis) {
  size_t bad = 0;
  if (!utf8_to_sjis(utf8, sjis, &bad)) {
    command_error(command, what +
                               ": invalid UTF-8 or a character without a Shift-JIS (CP932) form "
                               "at byte " + std::to_string(bad + 1));
    return false;
  }
  return true;
}

// Reads a list of codes, by number or by name (folded as criteria are, so width and case
// do not count), into ChosenCodes. False after a message.
bool read_codes(const char* command, const std::string& what, int list, const std::string& sjis,
                uint8_t chosen[kMaxChosenCodes]) {
  std::memset(chosen, 0, kMaxChosenCodes);
  const std::string text = folded_text(sjis);
  int count = 0;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? comma : comma - start);
    int code = 0;
    if (item.empty()) {
      command_error(command, what + ": an empty code in the list");
      return false;
    }
    if (item.find_first_not_of("0123456789") == std::string::npos) {
      // Leading zeros are no part of the number, as in the program's code lists.
      const size_t first = std::min(item.find_first_not_of('0'), item.size() - 1);
      const std::string digits = item.substr(first);
      code = digits.size() <= 3 ? std::atoi(digits.c_str()) : 0;
      if (code < 1 || code > code_list_size(list)) {
        command_error(command, what + ": no code " + item + " (codes 1 to " +
                           std::to_string(code_list_size(list)) + ")");
        return false;
      }
    } else {
      code = code_by_folded_name(list, item);
      if (code == 0) {
        command_error(command, what + ": no code named \"" + sjis_to_utf8(item) +
                           "\"; the names: " + code_names_text(list));
        return false;
      }
    }
    if (count == kMaxChosenCodes) {
      command_error(command, what + ": at most five codes");
      return false;
    }
    chosen[count++] = static_cast<uint8_t>(code);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// Fills the search form from the criteria. Returns 0 or an exit status.
int fill_form(const Run& run, const std::vector<Criterion>& criteria, SearchForm& form) {
  form = SearchForm{};
  std::vector<bool> given(static_cast<size_t>(form_line_count(run.database_id)) + 1, false);
  for (const Criterion& c : criteria) {
    const std::string what = "--" + c.option;
    std::string option = c.option;  // --Title and --TITLE name the title too
    for (char& ch : option) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const int n = find_form_line(run.database_id, option);
    if (n == 0) {
      std::string names;
      for (int i = 1; i <= form_line_count(run.database_id); ++i) {
        names += std::string(i > 1 ? " " : "") + form_line_name(run.database_id, i);
      }
      return command_error(run.command, std::string(kDatabaseTable[run.database_id].tool_name) +
                                    " has no field \"" + c.option + "\"; its fields: " + names);
    }
    if (given[static_cast<size_t>(n)]) {
      return command_error(run.command, what + ": form line " + std::to_string(n) + " given twice");
    }
    given[static_cast<size_t>(n)] = true;
    if (c.value.empty()) continue;  // as an empty answer on the form: no criterion
    std::string sjis;
    if (!to_sjis(run.command, what, c.value, sjis)) return 2;
    int slot = 0;
    int code_list = 0;
    (void)form_line(run.database_id, n, &slot, &code_list);
    if (code_list != 0) {
      if (!read_codes(run.command, what, code_list, sjis, form.chosen_codes)) return 2;
      store_chosen_codes(form, code_list);
    } else if (sjis.size() > kMaxLine) {
      return command_error(run.command, what + ": longer than the form takes (" +
                                    std::to_string(kMaxLine) + " bytes in Shift-JIS)");
    } else {
      std::memcpy(form.slots[slot], sjis.c_str(), sjis.size() + 1);
    }
  }
  return 0;
}

// The data directory as the searches and the output read it: the current database
// chosen, the record counts taken and its memo directory read, as the program's database
// menu leaves them.
struct Store {
  explicit Store(Files& f) : files(f) {}
  Files& files;
  std::string dir;
  uint8_t database_id = kNoDatabase;
  uint16_t record_count[kDatabaseCount + 1] = {};
  DataFileState data;
  MemoState memo;
  SearchForm form;
  HitList hits;
  uint16_t largest_count = 0;
  // The data files that a search found but could not open (their records held no hit).
  std::bitset<kLastFileNumber + 1> unreadable;

  [[nodiscard]] DatabaseFiles database_files() {
    return {files, dir, database_info(database_id).prefix};
  }
  [[nodiscard]] SearchScope scope() {
    return {files, dir, database_id, record_count[database_id], data, memo};
  }
  [[nodiscard]] uint16_t current_count() const { return record_count[database_id]; }
};

bool open_store(const Run& run, Store& s) {
  s.dir = run.dir;
  scan_databases(s.files, s.dir, s.record_count);
  s.largest_count = *std::max_element(s.record_count + 1, s.record_count + kDatabaseCount + 1);
  if (!s.hits.allocate(s.largest_count)) {
    command_error(run.command, "out of memory");
    return false;
  }
  s.database_id = run.database_id;
  load_memo_directory(s.memo, s.files, memo_file_path(s.database_files()));
  return true;
}

using Hits = std::vector<std::pair<uint8_t, uint8_t>>;  // file number and slot, in list order

// Keeps the hits and notes the data files the search could not open.
class ToolSink : public HitListSink {
 public:
  explicit ToolSink(Store& s) : HitListSink(s.hits, s.database_id), unreadable_(s.unreadable) {}
  void unreadable(uint8_t file_number) override { unreadable_.set(file_number); }

 private:
  std::bitset<kLastFileNumber + 1>& unreadable_;
};

// Runs one search of the store's form with a sink that keeps the hits (the progress lines
// go nowhere); the hits in list order.
template <typename Search>
Hits run_search(Store& s, Search search) {
  close_data_file(s.data, s.files);
  forget_memo_block(s.memo);
  clear_hits(s.hits, s.largest_count);
  ToolSink sink(s);
  SearchScope scope = s.scope();
  search(scope, sink);
  close_data_file(s.data, s.files);
  forget_memo_block(s.memo);
  Hits out;
  for (uint32_t i = 0; i < s.hits.hit_count && i + 1 < s.hits.capacity; ++i) {
    if (s.hits.record_indices[i] == kEndMark) break;
    out.emplace_back(s.hits.file_numbers[i], s.hits.record_indices[i]);
  }
  return out;
}

bool is_empty_record(const Record& r) {
  const auto empty = [](const std::vector<std::string>& lines) {
    return std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return l.empty(); });
  };
  return r.memo.empty() && empty(r.fields) && empty(r.free_lines) && empty(r.body);
}

std::vector<std::string> arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace

int search_command(Files& files, int argc, char** argv) {
  Run run("search");
  CommandLine c;
  if (int status = parse_arguments(run.command, true, arguments(argc, argv), c)) return status;
  if (c.help) {
    print_search_usage(stdout);
    return 0;
  }
  if (int status = check_common(files, c, true, run)) return status;
  if (int status = check_readable_directory(files, run.dir, run.command)) return status;
  if (c.exact && !c.keyword_given) return command_error(run.command, "--exact needs --keyword");

  Store s(files);
  if (!open_store(run, s)) return 2;
  if (int status = fill_form(run, c.criteria, s.form)) return status;
  std::string keyword;
  if (!to_sjis(run.command, "--keyword", c.keyword, keyword)) return 2;
  if (keyword.size() > kMaxLine) {
    return command_error(run.command, "--keyword: longer than the keyword search takes (" +
                                  std::to_string(kMaxLine) + " bytes in Shift-JIS)");
  }
  bool any_field = false;
  for (int k = 0; k < kKeywordSlot; ++k) any_field = any_field || s.form.slots[k][0] != '\0';
  if (!any_field && keyword.empty()) {
    return command_error(run.command, "nothing to search for: give a field criterion or --keyword");
  }
  if (s.current_count() == 0) {
    std::fprintf(stderr, "veldor-data search: %s holds no data files of %s\n", run.dir.c_str(),
                 kDatabaseTable[run.database_id].tool_name);
    return 1;
  }

  // The field search first (it is the one that orders the hits when both are given), then
  // the keyword search, keeping the field search's hits that it finds too.
  Hits hits;
  if (any_field && prepare_field_search(s.form, s.database_id)) {
    hits = run_search(s, [&](SearchScope& scope, SearchSink& sink) {
      search_fields(scope, s.form, IndexUse::kCurrent, sink);
    });
  }
  if (!keyword.empty()) {
    const bool loose = !c.exact;
    std::memcpy(s.form.slots[kKeywordSlot], keyword.c_str(), keyword.size() + 1);
    prepare_keyword(s.form, loose);
    const Hits found = run_search(s, [&](SearchScope& scope, SearchSink& sink) {
      keyword_search(scope, s.form, loose, sink);
    });
    s.form.slots[kKeywordSlot][0] = '\0';
    if (!any_field) {
      hits = found;
    } else {
      std::bitset<(kLastFileNumber + 1) * kRecordsPerFile> in_both;
      for (const auto& [f, r] : found) in_both.set(f * kRecordsPerFile + r);
      std::erase_if(hits, [&](const auto& h) {
        return !in_both.test(h.first * kRecordsPerFile + h.second);
      });
    }
  }
  if (run.limit > 0 && hits.size() > static_cast<size_t>(run.limit)) hits.resize(run.limit);
  bool hits_counted = false;

  if (c.count || c.quiet) {
    // The number of hits, or nothing: the status tells whether any was found.
    if (c.count && !c.quiet) std::printf("%zu\n", hits.size());
    if (std::fflush(stdout) != 0) {
      std::fprintf(stderr, "veldor-data search: cannot write the output: %s\n", std::strerror(errno));
      output_failure_said();
      return 2;
    }
    hits_counted = true;
  }
  RecordWriter writer(run.format, run.database_id, process::output_is_terminal(), run.columns);
  if (!hits_counted) writer.header();
  RecordReader reader(s.files, s.dir, s.database_id, s.data, s.memo);
  Record record;
  for (const auto& [f, r] : hits_counted ? Hits() : hits) {
    if (run.format == Format::kText) {
      reader.read_head(f, r);
      writer.list_line(f, r, list_line(s.database_id, 1, f, r, s.data.buffer.get(), s.data.held));
    } else {
      reader.read(f, r, record);
      writer.record(record);
    }
  }
  close_data_file(s.data, s.files);
  forget_memo_block(s.memo);
  if (!writer.finish()) {
    std::fprintf(stderr, "veldor-data search: cannot write the output: %s\n", std::strerror(errno));
    output_failure_said();
    return 2;
  }
  // The hits are those of the files that could be read; the others are named: those the
  // searches could not open, and those of hits whose records could not be read.
  bool unreadable = false;
  for (int f = 0; f <= kLastFileNumber; ++f) {
    const auto number = static_cast<uint8_t>(f);
    if (!s.unreadable.test(number) && !reader.open_failed(number)) continue;
    if (unreadable_data_file(files, run.dir, run.database_id, f, run.command)) unreadable = true;
  }
  if (unreadable) return 2;
  return hits.empty() ? 1 : 0;
}

int export_command(Files& files, int argc, char** argv) {
  Run run("export");
  CommandLine c;
  if (int status = parse_arguments(run.command, false, arguments(argc, argv), c)) return status;
  if (c.help) {
    print_search_usage(stdout);
    return 0;
  }
  if (int status = check_common(files, c, false, run)) return status;
  if (int status = check_readable_directory(files, run.dir, run.command)) return status;

  Store s(files);
  if (!open_store(run, s)) return 2;
  if (s.current_count() == 0) {
    std::fprintf(stderr, "veldor-data export: %s holds no data files of %s\n", run.dir.c_str(),
                 kDatabaseTable[run.database_id].tool_name);
    return 1;
  }
  RecordWriter writer(run.format, run.database_id, false, run.columns);
  writer.header();
  RecordReader reader(s.files, s.dir, s.database_id, s.data, s.memo);
  Record record;
  bool any = false;
  bool unreadable = false;
  for (int f = 0; f <= kLastFileNumber; ++f) {
    if (!data_file_exists(s.database_files(), f)) continue;
    if (!reader.readable(static_cast<uint8_t>(f)) &&
        unreadable_data_file(files, run.dir, run.database_id, f, run.command)) {
      unreadable = true;  // said so; no empty records stand for its records
      continue;
    }
    for (size_t r = 0; r < kRecordsPerFile; ++r) {
      reader.read(static_cast<uint8_t>(f), static_cast<uint8_t>(r), record);
      // An empty record without a memo is a filler (pack fills the last data file with
      // them): left out unless --all asks for every slot.
      if (!c.all && is_empty_record(record)) continue;
      writer.record(record);
      any = true;
    }
  }
  close_data_file(s.data, s.files);
  forget_memo_block(s.memo);
  if (!writer.finish()) {
    std::fprintf(stderr, "veldor-data export: cannot write the output: %s\n", std::strerror(errno));
    output_failure_said();
    return 2;
  }
  // A memo file that cannot be read left every memo empty: said so, as for a data file.
  if (unreadable_file(files, run.dir, memo_file_name(kDatabaseTable[run.database_id].prefix),
                      run.command)) {
    unreadable = true;
  }
  if (unreadable) return 2;
  return any ? 0 : 1;
}

}  // namespace veldor::data_tool
