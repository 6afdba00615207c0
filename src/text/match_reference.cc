// The literal walk of a Shift-JIS text, and matching and stripping over it.
#include "text/match_reference.h"

#include <algorithm>
#include <vector>

namespace veldor {
namespace {

// Where the characters of a text begin, and its length behind them: a character is two
// bytes when its first is 0x81-0x9F or 0xE0-0xFF and another byte follows it, else one.
std::vector<std::size_t> character_starts(const std::string& text) {
  std::vector<std::size_t> starts;
  std::size_t i = 0;
  while (i < text.size()) {
    starts.push_back(i);
    const auto c = static_cast<unsigned char>(text[i]);
    i += ((c >= 0x81 && c <= 0x9F) || c >= 0xE0) && i + 1 < text.size() ? 2 : 1;
  }
  starts.push_back(text.size());
  return starts;
}

// Whether the term's bytes stand at a character start and end where a character ends.
bool stands_in(const std::string& text, const std::vector<std::size_t>& starts,
               const std::string& term) {
  if (term.empty()) return false;
  for (const std::size_t at : starts) {
    if (at + term.size() > text.size() || text.compare(at, term.size(), term) != 0) continue;
    if (std::binary_search(starts.begin(), starts.end(), at + term.size())) return true;
  }
  return false;
}

// The decimal digits of s, modulo 65536; false when another byte is among them.
bool digits(const std::string& s, uint16_t& value) {
  value = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
    value = static_cast<uint16_t>(value * 10 + (c - '0'));
  }
  return true;
}

bool in_range(const std::string& text, const std::string& pattern) {
  const std::size_t dash = pattern.find('-');
  uint16_t low = 0, high = 65535, number = 0;
  if (dash == std::string::npos || !digits(pattern.substr(0, dash), low)) return false;
  if (dash + 1 < pattern.size() && !digits(pattern.substr(dash + 1), high)) return false;
  if (text.empty() || text[0] == '\n') return false;
  return digits(text.substr(0, text.find_first_of("\n/")), number) && low <= number &&
         number <= high;
}

}  // namespace

int16_t match_reference(const char* text, const char* pattern) {
  const std::string t = text;
  const std::vector<std::size_t> starts = character_starts(t);
  const std::string p = pattern;
  // Terms: the first byte of a term is its own, even a comma; a term ends before the
  // next comma behind it, or at the pattern's end.
  bool all = true;
  for (std::size_t start = 0;;) {
    std::size_t end = start < p.size() ? p.find(',', start + 1) : std::string::npos;
    if (end == std::string::npos) end = p.size();
    all = all && stands_in(t, starts, p.substr(start, end - start));
    if (end == p.size()) break;
    start = end + 1;
  }
  return all || in_range(t, p) ? 1 : 0;
}

std::string strip_reference(const char* text) {
  const std::string t = text;
  const std::vector<std::size_t> starts = character_starts(t);
  std::string out;
  for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
    const std::string c = t.substr(starts[k], starts[k + 1] - starts[k]);
    if (c != " " && c != "\r" && c != "\n" && c != "\x81\x40") out += c;
  }
  return out;
}

}  // namespace veldor
