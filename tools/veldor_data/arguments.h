// The one reader of veldor-data's command lines: every command's arguments are read by it,
// and each command gives them their meaning.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veldor::data_tool {

// One argument as read: a word (a command or an operand), an option, or "--", behind which
// every argument is a word.
struct Argument {
  enum class Kind : unsigned char { kWord, kOption, kEndOfOptions };
  Kind kind = Kind::kWord;
  std::string text;   // as given ("--db=movies", "-o", "DIR")
  std::string name;   // an option's name with its dashes, before any "=" ("--db", "-o")
  std::string value;  // its value: behind the "=", or the argument after it
  bool has_value = false;      // a value was given (--name=value) or taken (--name value)
  bool inline_value = false;   // given as --name=value
  bool missing_value = false;  // an option that takes a value came last
};

// Reads the arguments. An argument of two or more bytes that begins with "-" is an option
// (up to "--" on its own): --name=value gives its value after the "="; without one, an
// option for which `takes_value` holds takes the next argument, whatever it is, as its
// value.
[[nodiscard]] std::vector<Argument> read_arguments(const std::vector<std::string>& args,
                                                   bool (*takes_value)(std::string_view name));

}  // namespace veldor::data_tool
