// Command line of veldor-data.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "veldor_data/arguments.h"
#include "veldor_data/search.h"
#include "veldor_data/tool.h"

namespace veldor::data_tool {
namespace {

// The commands: their usage, in the order the help shows them, and what runs them. pack,
// unpack, check, codes and generate take their options anywhere on the command line;
// search and export read their own arguments, those after the command word.
struct Command {
  const char* name;
  const char* usage;
  const char* options;  // those of `run`, each followed by a space: no other is taken
  int (*run)(Files& files, const Options& o);
  int (*run_own)(Files& files, int argc, char** argv);
};

int run_codes(Files&, const Options& o) { return codes(o); }

const Command kCommands[] = {
    {"pack",
     "  veldor-data pack --db NAME [--first N] [--drop-memos]\n"
     "                   [--encoding utf-8|shift-jis] [--format text|jsonl|csv]\n"
     "                   SOURCE -o DIR\n"
     "      Packs the records of SOURCE (UTF-8 text, or Shift-JIS with --encoding;\n"
     "      \"-\": standard input) into DIR/<PREFIX>nnnn.VLD, 100 records a file,\n"
     "      numbered from N (default 0); the last file is filled with empty records.\n"
     "      A record is its field lines, three free lines (movies, music, books,\n"
     "      places), body lines and a line beginning with \"--\"; --format jsonl or\n"
     "      csv reads what export writes instead. Nothing is written when any record\n"
     "      is refused.\n"
     "      Memos of the data files replaced go with their records when these are\n"
     "      found again, by their ID line or unchanged; when some cannot, nothing is\n"
     "      written, unless --drop-memos drops those. Index files that no longer\n"
     "      match the new data files are rebuilt from them.\n",
     "--db --first --drop-memos --encoding --format -o --output ", pack, nullptr},
    {"unpack",
     "  veldor-data unpack --db NAME DIR\n"
     "      Prints every record of the database's data files in DIR as UTF-8, but the\n"
     "      empty records that end the last file (pack puts them back).\n",
     "--db ", unpack, nullptr},
    {"check",
     "  veldor-data check DIR\n"
     "      Reports every fault of every data, memo and index file in DIR; exit status 1\n"
     "      when any.\n",
     "", check, nullptr},
    {"codes",
     "  veldor-data codes [--db NAME]\n"
     "      Prints the code lists (genres, categories, prefectures): each code's number\n"
     "      and the name that genre, category and prefecture lines hold.\n",
     "--db ", run_codes, nullptr},
    {"generate",
     "  veldor-data generate --db all|NAME --files N [--seed S] [--text] -o DIR\n"
     "      Writes N synthetic data files per database (with --text: the UTF-8 source\n"
     "      to standard output instead).\n",
     "--db --files --seed --text -o --output ", generate, nullptr},
    {"search", kSearchUsage, "", nullptr, search_command},
    {"export", kExportUsage, "", nullptr, export_command},
    {"memo", kMemoUsage, "", nullptr, memo_command},
    {"index", kIndexUsage, "", nullptr, index_command},
};

// The program's version; the data tool comes with it.
const char kVersionText[] = "veldor-data 1.20\n";

// After the search and export usage, which lists every field name.
const char kHelpEnd[] =
    "  veldor-data --help | --version\n"
    "every option that takes a value also as --name=value (-o as --output=DIR)\n"
    "databases: movies music books places cooking trivia\n"
    "exit status: 0 done, 1 faults found or nothing written, 2 could not run (a wrong\n"
    "command line, a directory that does not exist or cannot be listed, output that\n"
    "cannot be written, a pack that was cut short); search and export as above\n";

// The whole text must be a decimal number: "12x" leaves end at the x, and an empty text leaves it
// at the start. strtol turns a number too large for long into the largest long, which the range
// then refuses when high is smaller. *out is untouched on failure.
bool parse_number(const char* text, long low, long high, long* out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != 0 || value < low || value > high) return false;
  *out = value;
  return true;
}

int usage_error(const char* message, const char* arg) {
  std::fprintf(stderr, "veldor-data: %s%s%s\n(veldor-data --help shows the usage)\n", message,
               arg ? ": " : "", arg ? arg : "");
  return kCannotRun;
}

void print_help() {
  std::fputs("usage:\n", stdout);
  for (const Command& c : kCommands) std::fputs(c.usage, stdout);
  print_search_fields(stdout);
  std::fputs(kHelpEnd, stdout);
}

// The options pack, unpack, check, codes and generate take: those that take a value.
bool option_takes_value(std::string_view name) {
  return name == "--db" || name == "--first" || name == "--files" || name == "--seed" ||
         name == "-o" || name == "--output" || name == "--encoding" || name == "--format";
}

bool source_encoding(const char* name, bool* shift_jis) {
  if (std::strcmp(name, "utf-8") != 0 && std::strcmp(name, "shift-jis") != 0) return false;
  *shift_jis = name[0] == 's';
  return true;
}

bool source_format(const char* name, SourceFormat* format) {
  if (std::strcmp(name, "text") == 0) {
    *format = SourceFormat::kText;
  } else if (std::strcmp(name, "jsonl") == 0 || std::strcmp(name, "json") == 0) {
    *format = SourceFormat::kJson;
  } else if (std::strcmp(name, "csv") == 0) {
    *format = SourceFormat::kCsv;
  } else {
    return false;
  }
  return true;
}

// The value of a numeric option, from low to high; false when it is none.
bool number_option(const Argument& a, long low, long high, long* out) {
  return a.has_value && parse_number(a.value.c_str(), low, high, out);
}

// Reads the command line of pack, unpack, check, codes and generate into `o`, options
// anywhere, the first word the command. Returns -1, or the exit status of --help or of an
// error. `given` gets the name of each option read.
int read_options(const std::vector<std::string>& args, Options& o,
                 std::vector<std::string>& given) {
  for (const Argument& a : read_arguments(args, option_takes_value)) {
    if (a.kind == Argument::Kind::kOption) given.push_back(a.name);
    const char* value = a.has_value ? a.value.c_str() : nullptr;
    long n = 0;
    if (a.kind == Argument::Kind::kWord) {
      if (o.command.empty()) {
        o.command = a.text;
      } else {
        o.inputs.push_back(a.text);
      }
    } else if (a.kind == Argument::Kind::kEndOfOptions) {
      return usage_error("unknown option", a.text.c_str());
    } else if ((a.name == "--help" || a.name == "-h") && !a.inline_value) {
      print_help();
      return 0;
    } else if (a.name == "--db") {
      if (!value) return usage_error("--db needs a database name", nullptr);
      o.db = value;
    } else if (a.name == "--first") {
      if (!number_option(a, 0, 99, &n)) return usage_error("--first needs 0 to 99", value);
      o.first = static_cast<int>(n);
    } else if (a.name == "--files") {
      if (!number_option(a, 1, 100, &n)) return usage_error("--files needs 1 to 100", value);
      o.files = static_cast<int>(n);
    } else if (a.name == "--seed") {
      if (!number_option(a, 0, 2147483647L, &n)) return usage_error("bad --seed", value);
      o.seed = static_cast<uint64_t>(n);
    } else if (a.name == "--text" && !a.inline_value) {
      o.text = true;
    } else if (a.name == "--drop-memos" && !a.inline_value) {
      o.drop_memos = true;
    } else if (a.name == "-o" || a.name == "--output") {
      if (!value) return usage_error("-o needs a directory", nullptr);
      o.output = value;
    } else if (a.name == "--encoding") {
      if (!value || !source_encoding(value, &o.shift_jis)) {
        return usage_error("--encoding needs utf-8 or shift-jis", value);
      }
    } else if (a.name == "--format") {
      if (!value || !source_format(value, &o.source_format)) {
        return usage_error("--format needs text, jsonl (json) or csv", value);
      }
    } else {
      return usage_error("unknown option", a.text.c_str());
    }
  }
  return -1;
}

const Command* find_command(const std::string& name) {
  for (const Command& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

}  // namespace
}  // namespace veldor::data_tool

int main(int argc, char** argv) {
  using namespace veldor::data_tool;
  set_up_process();
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs(kVersionText, stdout);
    return 0;
  }
  std::unique_ptr<veldor::Files> files = veldor::make_tool_files();
  // search and export: the command word first, then their own arguments.
  if (argc > 1) {
    const Command* own = find_command(argv[1]);
    if (own != nullptr && own->run_own != nullptr) return own->run_own(*files, argc - 2, argv + 2);
  }
  Options o;
  std::vector<std::string> given;
  if (const int status = read_options(std::vector<std::string>(argv + 1, argv + argc), o, given);
      status >= 0) {
    return status;
  }
  const Command* command = find_command(o.command);
  if (command != nullptr && command->run != nullptr) {
    // An option of another command would be passed over without a word.
    for (const std::string& name : given) {
      if (std::strstr(command->options, (name + " ").c_str()) == nullptr) {
        std::fprintf(stderr, "veldor-data: %s takes no %s\n(veldor-data --help shows the usage)\n",
                     command->name, name.c_str());
        return kCannotRun;
      }
    }
    return command->run(*files, o);
  }
  if (o.command.empty()) return usage_error("no command given", nullptr);
  return usage_error("unknown command", o.command.c_str());
}
