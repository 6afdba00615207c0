/*
 * Turns the program's arguments into a CommandLine value and holds the fixed texts for help,
 * version and usage. Nothing here prints or exits: main and start-up act on the returned action
 * and write the messages built here. Both parse the same arguments on their own, so the result
 * must depend on the arguments alone. A refused argument travels in invalid_option, from which the
 * message is worded later.
 */
#include "shell/command_line.h"

#include <strings.h>

namespace veldor {

const char kUsageLine[] =
    "usage: veldor [-Pdatadir] [--encoding=utf-8|shift-jis] [capture-file]  (veldor --help)\n";

const char kVersionText[] = "veldor 1.20\n";

// The options listed here restate what parse_command_line accepts, so a change to one needs the
// other.
const char kHelpText[] =
    "usage: veldor [-Pdatadir] [--encoding=utf-8|shift-jis] [capture-file]\n"
    "       veldor --help | --version\n"
    "\n"
    "Browses and searches six Japanese text databases (movies, music, books,\n"
    "places, cooking, trivia) kept as numbered Shift-JIS data files in one\n"
    "directory.\n"
    "\n"
    "  -Pdatadir     the data directory, written directly behind -P (or -p);\n"
    "                without it the current directory; -P alone is the root\n"
    "  capture-file  a new file (it must not exist yet) that receives what the\n"
    "                screens show, in Shift-JIS with CR LF line ends; the keys\n"
    "                typed are not copied\n"
    "  --encoding=utf-8, --encoding=shift-jis\n"
    "                keys and screen in that encoding, terminal or pipe; without\n"
    "                it a terminal gets UTF-8 unless its locale names Shift-JIS\n"
    "                (a Shift-JIS terminal in another locale needs shift-jis),\n"
    "                and pipes get Shift-JIS\n"
    "  --help, --version\n"
    "\n"
    "Every prompt is answered with a line and Return, letters in either case.\n"
    "At every prompt H shows the help for its letters, M goes to the main menu\n"
    "and Q quits.\n"
    "  main menu      1-6 choose a database\n"
    "  database menu  1 field search, 2 all records newest first, 3 oldest first,\n"
    "                 4 keyword search, 5 index settings, F back\n"
    "  search form    a line's number fills it in (code lines: up to five numbers\n"
    "                 with commas); G or Return searches, U the last hits, F back\n"
    "  result list    a hit's number reads it; N or Return next page, B page back,\n"
    "                 F back to the search, S database menu\n"
    "  record reader  N or Return next page, B page back, R from the top, C stop,\n"
    "                 W write a memo, F result list, S database menu\n"
    "  index menu     a field's number chooses it or not; G or Return builds,\n"
    "                 S or F back\n"
    "\n"
    "Memo files (<PREFIX>MEMO.VLD) and index files (<PREFIX>IDX<h>.VLD) are\n"
    "written into the data directory, beside the data files, which are only read.\n"
    "See man veldor and man veldor-data.\n";

namespace {

const char kEncoding[] = "--encoding=";
// Leaves out the terminating NUL that sizeof counts, giving 11, so that compare and substr split
// right behind the "=".
constexpr size_t kEncodingLength = sizeof kEncoding - 1;

// The value of --encoding=VALUE, letter case aside.
bool parse_encoding(const std::string& value, ConsoleEncoding* encoding) {
  // The whole value must match: "UTF-8" passes, while "utf8" or an empty value returns false and
  // leaves *encoding as it was.
  if (strcasecmp(value.c_str(), "utf-8") == 0) {
    *encoding = ConsoleEncoding::kUtf8;
  } else if (strcasecmp(value.c_str(), "shift-jis") == 0) {
    *encoding = ConsoleEncoding::kShiftJis;
  } else {
    return false;
  }
  return true;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  // Marks the shared line and returns a copy, so options read before the bad argument stay in the
  // result.
  const auto invalid = [&line](const std::string& arg) {
    line.action = CommandAction::kInvalid;
    line.invalid_option = arg;
    return line;
  };
  for (const std::string& arg : args) {
    // An empty argument lands here too, but leaves capture_name empty, so a later name is still
    // taken. A lone "-" goes on to the invalid branch.
    if (arg.empty() || arg[0] != '-') {
      if (line.capture_name.empty()) line.capture_name = arg;
    } else if (arg == "--help") {
      line.action = CommandAction::kHelp;
      return line;
    } else if (arg == "--version") {
      line.action = CommandAction::kVersion;
      return line;
    } else if (arg.compare(0, kEncodingLength, kEncoding) == 0) {
      if (!parse_encoding(arg.substr(kEncodingLength), &line.encoding)) return invalid(arg);
    } else if (arg.size() >= 2 && (arg[1] == 'P' || arg[1] == 'p')) {
      // Each -P overwrites the one before. The shown form is taken before the slash is added:
      // "-Pdata" gives "data/" shown as "data", and "-P" alone gives "/" for both.
      line.data_dir = arg.substr(2);
      line.data_dir_shown = line.data_dir.empty() ? "/" : line.data_dir;
      if (line.data_dir.empty() || line.data_dir.back() != '/') line.data_dir.push_back('/');
    } else {
      return invalid(arg);
    }
  }
  // With no arguments the defaults come back: kRun, an empty data_dir shown as ".", and no
  // capture.
  return line;
}

std::string invalid_option_message(const CommandLine& line) {
  const std::string& arg = line.invalid_option;
  // The parser's own prefix test tells the two refusals apart: "--encoding=latin1" is an unknown
  // encoding, "--encoding" without "=" an unknown option.
  if (arg.compare(0, kEncodingLength, kEncoding) == 0) {
    return "veldor: unknown encoding in " + arg + " (utf-8 or shift-jis)\n";
  }
  return "veldor: unknown option " + arg + "\n";
}

std::string capture_directory_message(const std::string& name) {
  return "veldor: " + name + " is a directory; the data directory is given joined to -P, as -P" +
         name + "\n";
}

}  // namespace veldor
