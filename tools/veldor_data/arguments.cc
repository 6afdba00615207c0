// Command-line arguments read into words and options.
#include "veldor_data/arguments.h"

namespace veldor::data_tool {

// Walks the arguments once, left to right, and turns them into typed entries in the same order.
// After "--" the options flag stays false, so the first test sends the rest through as words.
std::vector<Argument> read_arguments(const std::vector<std::string>& args,
                                     bool (*takes_value)(std::string_view name)) {
  std::vector<Argument> out;
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    Argument a;
    a.text = args[i];
    if (!options || a.text.size() < 2 || a.text[0] != '-') {
      out.push_back(std::move(a));
      continue;
    }
    if (a.text == "--") {
      a.kind = Argument::Kind::kEndOfOptions;
      options = false;
      out.push_back(std::move(a));
      continue;
    }
    a.kind = Argument::Kind::kOption;
    const size_t equals = a.text.find('=');
    // Without "=", equals is npos and substr takes the whole text as the name.
    a.name = a.text.substr(0, equals);
    if (equals != std::string::npos) {
      a.value = a.text.substr(equals + 1);
      a.has_value = a.inline_value = true;
    } else if (takes_value(a.name)) {
      if (i + 1 < args.size()) {
        // Advancing i here consumes the value, so the loop does not read it again as an argument.
        a.value = args[++i];
        a.has_value = true;
      } else {
        a.missing_value = true;
      }
    }
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace veldor::data_tool
