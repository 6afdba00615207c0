#include "veldor_data/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldor::data_tool {
namespace {

bool db_and_o(std::string_view name) { return name == "--db" || name == "-o"; }

// Each argument as kind:name=value, "!" for an option whose value is missing.
std::string shown(const std::vector<Argument>& args) {
  std::string out;
  for (const Argument& a : args) {
    if (!out.empty()) out += ' ';
    switch (a.kind) {
      case Argument::Kind::kWord: out += "w:" + a.text; break;
      case Argument::Kind::kEndOfOptions: out += "end"; break;
      case Argument::Kind::kOption:
        out += "o:" + a.name;
        if (a.has_value) out += (a.inline_value ? "=" : " ") + a.value;
        if (a.missing_value) out += "!";
        break;
    }
  }
  return out;
}

TEST(ReadArguments, WordsOptionsAndValues) {
  struct Case {
    std::vector<std::string> args;
    const char* want;
  };
  const Case cases[] = {
      {{"unpack", "--db", "movies", "DIR"}, "w:unpack o:--db movies w:DIR"},
      {{"unpack", "--db=movies", "DIR"}, "w:unpack o:--db=movies w:DIR"},
      {{"--db=", "x"}, "o:--db= w:x"},                       // an empty value, given
      {{"--db=a=b"}, "o:--db=a=b"},                          // the first "=" splits
      {{"-o", "-x"}, "o:-o -x"},                             // a value may begin with "-"
      {{"-o=DIR"}, "o:-o=DIR"},
      {{"--text", "DIR"}, "o:--text w:DIR"},                 // takes no value alone
      {{"--text=1"}, "o:--text=1"},                          // but one joined by "="
      {{"pack", "--db"}, "w:pack o:--db!"},
      {{"-", "x"}, "w:- w:x"},                               // "-" alone is a word
      {{"--", "--db", "x"}, "end w:--db w:x"},               // after "--", words only
      {{"--=x"}, "o:--=x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(read_arguments(c.args, db_and_o)), c.want) << c.want;
  }
}

}  // namespace
}  // namespace veldor::data_tool
