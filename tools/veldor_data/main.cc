// Command line of veldor-data.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veldor_data/search.h"
#include "veldor_data/tool.h"

namespace {

const char kHelp[] =
    "usage:\n"
    "  veldor-data pack --db NAME [--first N] [--drop-memos] SOURCE.txt -o DIR\n"
    "      Packs UTF-8 records into DIR/<PREFIX>nnnn.VLD, 100 records a file, numbered\n"
    "      from N (default 0). A record is its field lines, three free lines (movies,\n"
    "      music, books, places), body lines and a line beginning with \"--\". Nothing is\n"
    "      written when any record is refused. Memos of the data files replaced go with\n"
    "      their records when these are found again unchanged; when some cannot, nothing\n"
    "      is written, unless --drop-memos drops those. Index files that no longer match\n"
    "      the data files are removed.\n"
    "  veldor-data unpack --db NAME DIR\n"
    "      Prints every record of the database's data files in DIR as UTF-8.\n"
    "  veldor-data check DIR\n"
    "      Reports every fault of every data, memo and index file in DIR; exit status 1\n"
    "      when any.\n"
    "  veldor-data codes [--db NAME]\n"
    "      Prints the code lists (genres, categories, prefectures): each code's number\n"
    "      and the name that genre, category and prefecture lines hold.\n"
    "  veldor-data generate --db all|NAME --files N [--seed S] [--text] -o DIR\n"
    "      Writes N synthetic data files per database (with --text: the UTF-8 source\n"
    "      to standard output instead).\n";

// After the search and export usage, which lists every field name.
const char kHelpEnd[] =
    "databases: movies music books places cooking trivia\n"
    "exit status: 0 done, 1 faults found or nothing written, 2 could not run (a wrong\n"
    "command line, a directory that does not exist or cannot be listed, output that\n"
    "cannot be written, a pack that was cut short); search and export as above\n";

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
  return veldor::data_tool::kCannotRun;
}

}  // namespace

int main(int argc, char** argv) {
  using veldor::data_tool::Options;
  veldor::data_tool::set_up_process();
  if (argc > 1 && std::strcmp(argv[1], "search") == 0) {
    return veldor::data_tool::search_command(*veldor::make_tool_files(), argc - 2, argv + 2);
  }
  if (argc > 1 && std::strcmp(argv[1], "export") == 0) {
    return veldor::data_tool::export_command(*veldor::make_tool_files(), argc - 2, argv + 2);
  }
  Options o;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)name;
      return argv[++i];
    };
    long n = 0;
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      std::fputs(kHelp, stdout);
      veldor::data_tool::print_search_usage(stdout);
      std::fputs(kHelpEnd, stdout);
      return 0;
    } else if (std::strcmp(a, "--db") == 0) {
      const char* v = value(a);
      if (!v) return usage_error("--db needs a database name", nullptr);
      o.db = v;
    } else if (std::strcmp(a, "--first") == 0) {
      const char* v = value(a);
      if (!v || !parse_number(v, 0, 99, &n)) return usage_error("--first needs 0 to 99", v);
      o.first = static_cast<int>(n);
    } else if (std::strcmp(a, "--files") == 0) {
      const char* v = value(a);
      if (!v || !parse_number(v, 1, 100, &n)) return usage_error("--files needs 1 to 100", v);
      o.files = static_cast<int>(n);
    } else if (std::strcmp(a, "--seed") == 0) {
      const char* v = value(a);
      if (!v || !parse_number(v, 0, 2147483647L, &n)) return usage_error("bad --seed", v);
      o.seed = static_cast<uint64_t>(n);
    } else if (std::strcmp(a, "--text") == 0) {
      o.text = true;
    } else if (std::strcmp(a, "--drop-memos") == 0) {
      o.drop_memos = true;
    } else if (std::strcmp(a, "-o") == 0) {
      const char* v = value(a);
      if (!v) return usage_error("-o needs a directory", nullptr);
      o.output = v;
    } else if (a[0] == '-' && a[1] != 0) {
      return usage_error("unknown option", a);
    } else if (o.command.empty()) {
      o.command = a;
    } else {
      o.inputs.push_back(a);
    }
  }

  std::unique_ptr<veldor::Files> files = veldor::make_tool_files();
  if (o.command == "pack") return veldor::data_tool::pack(*files, o);
  if (o.command == "unpack") return veldor::data_tool::unpack(*files, o);
  if (o.command == "check") return veldor::data_tool::check(*files, o);
  if (o.command == "generate") return veldor::data_tool::generate(*files, o);
  if (o.command == "codes") return veldor::data_tool::codes(o);
  if (o.command.empty()) return usage_error("no command given", nullptr);
  return usage_error("unknown command", o.command.c_str());
}
