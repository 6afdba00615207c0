/*
 * Checks the way from the command-line arguments to a running main menu. The parsing tests call
 * parse_command_line, or parse_arguments where the names are also stored in a session, and compare
 * the fields that result. The tests of the whole program go through run_to_end, which turns the
 * ProgramExit that ends a run into a status. Together they fix the order in which startup gives
 * up: a bad argument first, then an unreadable data directory, then a capture file that can't be
 * created.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "shell/command_line.h"
#include "session/session.h"
#include "session/shell_fixture.h"

namespace veldor::testing {
namespace {

using StartupTest = ShellTest;

TEST_F(StartupTest, ArgumentsGiveDataDirectoryAndCaptureName) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    const char* data_dir;
    const char* shown;  // the directory as messages name it
    const char* capture;
  };
  // A slash is added to the directory unless it already ends in one, so an empty -P gives the
  // root. Among repeated options the last -P counts, but among plain names the first one does.
  const Case cases[] = {
      {{}, true, "", ".", ""},
      {{"-Pdata"}, true, "data/", "data", ""},
      {{"-pdata/"}, true, "data/", "data/", ""},
      {{"-P"}, true, "/", "/", ""},
      {{"-PC:"}, true, "C:/", "C:", ""},  // ":" means nothing special
      {{"-Pone", "-Ptwo/"}, true, "two/", "two/", ""},
      {{"out.txt", "-Pd", "second.txt"}, true, "d/", "d", "out.txt"},
      {{"-X"}, false, "", ".", ""},
      {{"-"}, false, "", ".", ""},
      {{"out.txt", "-x", "-Pd"}, false, "", ".", "out.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0] + " ...");
    // The rows share one session, so each call has to replace the names of the call before: -X
    // follows a row with out.txt and expects an empty capture name. A name that stands before the
    // bad option is still kept.
    const CommandLine line = parse_arguments(s(), c.args);
    EXPECT_EQ(line.action != CommandAction::kInvalid, c.ok);
    if (c.ok) {
      EXPECT_EQ(s().data_dir, c.data_dir);
      EXPECT_EQ(line.data_dir_shown, c.shown);
    }
    EXPECT_EQ(s().capture_name, c.capture);
  }
}

TEST(CommandLine, LongOptions) {
  struct Case {
    std::vector<std::string> args;
    CommandAction action;
    ConsoleEncoding encoding;
    const char* data_dir;
  };
  // Parsing stops at the argument that decides the action. --help after -Pd keeps d/ and isn't
  // spoiled by the -X behind it, while --version before -Pd leaves the directory empty. Option
  // names are case-sensitive, so --Help is unknown, but the encoding value isn't. Whatever follows
  // -P is a directory name, even --help.
  const Case cases[] = {
      {{"-Pd"}, CommandAction::kRun, ConsoleEncoding::kAuto, "d/"},
      {{"--encoding=utf-8", "-Pd"}, CommandAction::kRun, ConsoleEncoding::kUtf8, "d/"},
      {{"--encoding=SHIFT-JIS"}, CommandAction::kRun, ConsoleEncoding::kShiftJis, ""},
      {{"--encoding=utf-8", "--encoding=shift-jis"}, CommandAction::kRun,
       ConsoleEncoding::kShiftJis, ""},  // the later one counts
      {{"--encoding=utf8"}, CommandAction::kInvalid, ConsoleEncoding::kAuto, ""},
      {{"--encoding="}, CommandAction::kInvalid, ConsoleEncoding::kAuto, ""},
      {{"--encoding"}, CommandAction::kInvalid, ConsoleEncoding::kAuto, ""},
      {{"-Pd", "--help", "-X"}, CommandAction::kHelp, ConsoleEncoding::kAuto, "d/"},
      {{"-X", "--help"}, CommandAction::kInvalid, ConsoleEncoding::kAuto, ""},
      {{"--version", "-Pd"}, CommandAction::kVersion, ConsoleEncoding::kAuto, ""},
      {{"--Help"}, CommandAction::kInvalid, ConsoleEncoding::kAuto, ""},
      {{"-P--help"}, CommandAction::kRun, ConsoleEncoding::kAuto, "--help/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const CommandLine line = parse_command_line(c.args);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.encoding, c.encoding);
    EXPECT_EQ(line.data_dir, c.data_dir);
  }
}

TEST(CommandLine, InvalidOptionMessageNamesTheArgument) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The first argument that fails is the one named, so -x is reported and -y isn't. A bad encoding
  // value has a text of its own, while --encoding without an equals sign counts as an unknown
  // option.
  const Case cases[] = {
      {{"--bogus"}, "veldor: unknown option --bogus\n"},
      {{"-Pd", "out.txt", "-x", "-y"}, "veldor: unknown option -x\n"},
      {{"-"}, "veldor: unknown option -\n"},
      {{"--encoding=utf8"}, "veldor: unknown encoding in --encoding=utf8 (utf-8 or shift-jis)\n"},
      {{"--encoding"}, "veldor: unknown option --encoding\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const CommandLine line = parse_command_line(c.args);
    ASSERT_EQ(line.action, CommandAction::kInvalid);
    EXPECT_EQ(invalid_option_message(line), c.message);
  }
}

TEST_F(StartupTest, LongNamesAreKeptWhole) {
  // 300 characters exceed the 255 bytes common as a limit for one file name, so a buffer of that
  // size would cut both names.
  const std::string dir(300, 'd');
  const std::string name(300, 'n');
  ASSERT_EQ(parse_arguments(s(), {"-P" + dir, name}).action, CommandAction::kRun);
  EXPECT_EQ(s().data_dir, dir + "/");
  EXPECT_EQ(s().capture_name, name);
}

// Runs the program to its end and returns the exit status.
int run_to_end(Session& s, const std::vector<std::string>& args) {
  try {
    run_program(s, args);
  } catch (const ProgramExit& e) {
    return e.status;
  }
  // FAIL() returns without a value and won't compile in a function that returns int. The failure
  // is recorded here instead, and -1 is a status that no caller expects.
  ADD_FAILURE() << "run_program returned";
  return -1;
}

TEST_F(StartupTest, StartupErrorsEndWithStatusOneAndRestoreTheTerminal) {
  dir_.write("taken.txt", "old contents");
  ASSERT_EQ(symlink((dir_.path() + "nowhere").c_str(), (dir_.path() + "dangling").c_str()), 0);
  struct Case {
    std::vector<std::string> args;
    std::string message;  // UTF-8
  };
  // Several rows hold two mistakes and expect one message, which pins the order of the checks. In
  // one of them taken.txt is both a file given as the directory and an existing capture name, and
  // the directory is what gets reported.
  const Case cases[] = {
      {{"-Q"}, "無効なパラメータが指定されました.\n"},
      {{dir_.path() + "new.txt", "-x"}, "無効なパラメータが指定されました.\n"},
      {{dir_.path() + "taken.txt"},
       "ファイル (" + dir_.path() + "taken.txt) はすでに存在します.\n別のファイル名を指定して下さい.\n"},
      {{dir_.path() + "dangling"},
       "ファイル (" + dir_.path() + "dangling) はすでに存在します.\n別のファイル名を指定して下さい.\n"},
      {{dir_.path() + "missing/capture.txt"},
       "ファイル (" + dir_.path() + "missing/capture.txt) が開けません.\n"},
      // A data directory that cannot be read, named as typed, before the capture file.
      {{"-P" + dir_.path() + "missing", dir_.path() + "new.txt"},
       "ディレクトリ(" + dir_.path() + "missing) が開けません.\n"},
      {{"-P" + dir_.path() + "taken.txt/", dir_.path() + "taken.txt"},
       "ディレクトリ(" + dir_.path() + "taken.txt/) が開けません.\n"},
      {{"-P" + dir_.path() + "missing", "-x"}, "無効なパラメータが指定されました.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Keys are on hand, so a read count of 0 shows that startup gave up before asking for
    // anything.
    ScriptedConsole console("q\r\r");
    Session session(console, *files_);
    EXPECT_EQ(run_to_end(session, c.args), 1);
    EXPECT_EQ(u8(console.screen), c.message);
    EXPECT_EQ(console.restores, 1);
    EXPECT_EQ(console.reads, 0);
  }
  // Two rows name new.txt next to another mistake, so it would exist here if the capture file were
  // created before the arguments and the directory had been checked.
  EXPECT_FALSE(dir_.exists("new.txt"));
  EXPECT_EQ(dir_.read("taken.txt"), "old contents");
  EXPECT_FALSE(dir_.exists("nowhere"));  // nothing written through the link
}

TEST_F(StartupTest, CountsSizeTheHitListAndTheMainMenuRuns) {
  // The data files are empty, so the counts come from which files exist, at 100 records each: two
  // movie files, one of them in lower case, give 200 and one cooking file gives 100.
  dir_.write("MOVI0000.VLD", "");
  dir_.write("movi0001.vld", "");
  dir_.write("COOK0000.VLD", "");
  console_.add_keys("q\r\r");
  EXPECT_EQ(run_to_end(s(), {"-P" + dir_.path(), dir_.path() + "capture.txt"}), 0);
  EXPECT_EQ(s().record_count[kMovies], 200);
  EXPECT_EQ(s().record_count[kCooking], 100);
  EXPECT_EQ(s().largest_count, 200);
  EXPECT_EQ(s().hits.capacity, 300u);
  EXPECT_EQ(s().screen_state, SCREEN_MAIN_MENU);
  const std::string captured = dir_.read("capture.txt");
  EXPECT_NE(u8(captured).find("１. 映画 (  200)"), std::string::npos);
  // The first \n has to sit right behind the first \r\n position: in "ab\r\n" they are found at 3
  // and 2. A lone \n earlier would fail, and so would a text without line ends, because npos + 1
  // is 0.
  EXPECT_EQ(u8(captured).find("\n"), u8(captured).find("\r\n") + 1);  // CR LF line ends
}

}  // namespace
}  // namespace veldor::testing
