/*
 * Each byte is sorted by its Shift-JIS class, and complete pairs go through put_pair, which also
 * adds the padding. The only conversion state kept between calls is a lead byte that ended the
 * input, so finish must follow the last convert or that byte is lost. Output is appended to the
 * caller's string.
 */
#include "platform/utf8_output.h"

#include <algorithm>

#include "platform/ambiguous_width_table.h"
#include "platform/encoding.h"
#include "platform/sjis_bytes.h"

namespace veldor {
namespace {

constexpr char32_t kReplacement = 0xFFFD;


}  // namespace

bool is_ambiguous_width(unsigned lead, unsigned trail) {
  const uint16_t code = static_cast<uint16_t>((lead << 8) | trail);
  const CodeRange* end = std::end(kAmbiguousWidthRanges);
  // Finds the first range starting after code, so only the one before it can contain code; this
  // needs the table sorted and free of overlaps.
  const CodeRange* r = std::upper_bound(
      std::begin(kAmbiguousWidthRanges), end, code,
      [](uint16_t c, const CodeRange& range) { return c < range.first; });
  if (r == std::begin(kAmbiguousWidthRanges)) return false;
  --r;
  return code >= r->first && code <= r->last;
}

Utf8Output::Utf8Output(bool pad_ambiguous) : pad_ambiguous_(pad_ambiguous) {}

void Utf8Output::put_pair(unsigned lead, unsigned trail, std::string& out) {
  const char32_t c = sjis_pair_character(lead, trail);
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
      // i stays 0, so the byte that failed as a trail is converted by the loop: 0x81 then LF gives
      // U+FFFD and LF.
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
      // For example, 0xB1 becomes 0xFF61 + 0x10 = U+FF71.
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
        // Only the lead is dropped, without padding since it counts as one column; the next byte
        // is read afresh.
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
