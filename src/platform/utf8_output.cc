#include "platform/utf8_output.h"

#include <algorithm>

#include "platform/ambiguous_width_table.h"
#include "platform/encoding.h"
#include "platform/sjis_bytes.h"

namespace veldor {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Index of a double-byte code in the pair table: 60 lead bytes of 256 entries.
size_t pair_index(unsigned lead, unsigned trail) {
  unsigned row = lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 0x1F;
  return row * 256 + trail;
}
constexpr size_t kPairCount = 60 * 256;

void append_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes the next UTF-8 character of text at *i (text is converter output, so valid).
char32_t next_code_point(const std::string& text, size_t* i) {
  unsigned char c = static_cast<unsigned char>(text[(*i)++]);
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  char32_t value = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
  for (int k = 0; k < extra && *i < text.size(); ++k) {
    value = (value << 6) | (static_cast<unsigned char>(text[(*i)++]) & 0x3F);
  }
  return value;
}

// The code points of the double-byte codes of one lead byte, from one pass of the C
// library's converter over that row's pairs (each pair, valid or not, yields exactly one
// character), into the row's 256 entries of the table.
void build_row(unsigned lead, char32_t* row) {
  std::string all;
  std::vector<unsigned> trails;
  for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
    if (!is_sjis_trail(trail)) continue;
    all += static_cast<char>(lead);
    all += static_cast<char>(trail);
    trails.push_back(trail);
  }
  std::fill(row, row + 256, kReplacement);
  const std::string utf8 = sjis_to_utf8(all);
  std::vector<char32_t> decoded;
  decoded.reserve(trails.size());
  for (size_t i = 0; i < utf8.size();) decoded.push_back(next_code_point(utf8, &i));
  if (decoded.size() != trails.size()) return;  // cannot happen; show U+FFFD
  for (size_t k = 0; k < trails.size(); ++k) row[trails[k]] = decoded[k];
}

}  // namespace

bool is_ambiguous_width(unsigned lead, unsigned trail) {
  const uint16_t code = static_cast<uint16_t>((lead << 8) | trail);
  const CodeRange* end = std::end(kAmbiguousWidthRanges);
  const CodeRange* r = std::upper_bound(
      std::begin(kAmbiguousWidthRanges), end, code,
      [](uint16_t c, const CodeRange& range) { return c < range.first; });
  if (r == std::begin(kAmbiguousWidthRanges)) return false;
  --r;
  return code >= r->first && code <= r->last;
}

Utf8Output::Utf8Output(bool pad_ambiguous)
    : pairs_(kPairCount, 0), pad_ambiguous_(pad_ambiguous) {}

void Utf8Output::put_pair(unsigned lead, unsigned trail, std::string& out) {
  // A row of the table is filled the first time one of its characters is written: a text
  // touches few rows, and the converter is slow enough for the whole table to show.
  const size_t row = pair_index(lead, 0);
  if (pairs_[row] == 0) {
    build_row(lead, &pairs_[row]);
    pairs_[row] = 1;  // column 0 is no trail byte: it only marks the row as filled
  }
  const char32_t c = pairs_[pair_index(lead, trail)];
  append_utf8(c, out);
  // Two bytes of the layout shown in one column: a replaced pair and an ambiguous one.
  if (pad_ambiguous_ && (c == kReplacement || is_ambiguous_width(lead, trail))) out += ' ';
}

void Utf8Output::convert(std::string_view sjis, std::string& out) {
  size_t i = 0;
  if (pending_lead_ >= 0 && !sjis.empty()) {
    unsigned trail = static_cast<unsigned char>(sjis[0]);
    if (is_sjis_trail(trail)) {
      put_pair(static_cast<unsigned>(pending_lead_), trail, out);
      i = 1;
    } else {
      append_utf8(kReplacement, out);  // a lead byte without its trail
    }
    pending_lead_ = -1;
  }
  while (i < sjis.size()) {
    unsigned c = static_cast<unsigned char>(sjis[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (c >= 0xA1 && c <= 0xDF) {
      append_utf8(0xFF61 + (c - 0xA1), out);
      ++i;
    } else if (is_sjis_lead(c)) {
      if (i + 1 == sjis.size()) {
        pending_lead_ = static_cast<int>(c);
        ++i;
      } else if (unsigned trail = static_cast<unsigned char>(sjis[i + 1]); is_sjis_trail(trail)) {
        put_pair(c, trail, out);
        i += 2;
      } else {
        append_utf8(kReplacement, out);
        ++i;
      }
    } else {
      append_utf8(kReplacement, out);  // 0x80, 0xA0, 0xFD..0xFF
      ++i;
    }
  }
}

void Utf8Output::finish(std::string& out) {
  if (pending_lead_ >= 0) append_utf8(kReplacement, out);
  pending_lead_ = -1;
}

}  // namespace veldor
