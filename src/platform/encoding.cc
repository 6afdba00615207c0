// UTF-8 <-> CP932 through the constant tables of cp932_tables.h, generated from the C
// library's "CP932" converter (tools/gen_cp932_tables.py): the same answers, byte for byte,
// error offsets included, without loading converter modules at run time. No state, no heap
// beyond the output string.
#include "platform/encoding.h"

#include <cstdint>

#include "platform/cp932_tables.h"
#include "platform/sjis_bytes.h"

namespace veldor {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The lead bytes of kDecodeSingle and the rows of kDecodeLeadSlot agree.
constexpr bool lead_slots_agree() {
  constexpr unsigned kRows = sizeof kDecodePairs / sizeof kDecodePairs[0];
  for (unsigned b = 0; b < 256; ++b) {
    const bool lead = kDecodeSingle[b] == kCp932Lead;
    const unsigned slot = kDecodeLeadSlot[b];
    if (lead != (slot != kCp932NoSlot) || (lead && slot >= kRows)) return false;
  }
  return true;
}
static_assert(lead_slots_agree());
static_assert(kCp932EncodeLimit <= 0x10000 && kCp932DroppedFirst >= kCp932EncodeLimit);

// The character of a lead byte and the byte after it, or kCp932None.
unsigned decode_pair(unsigned lead, unsigned trail) {
  const unsigned column = trail - kCp932TrailFirst;  // wraps round below the first
  if (column >= kCp932TrailCount) return kCp932None;
  return kDecodePairs[kDecodeLeadSlot[lead]][column];
}

// Reads the UTF-8 character at text[at]: its code point and length, or false when the
// bytes there are not a whole, shortest-form UTF-8 character of a scalar value.
bool read_utf8(std::string_view text, size_t at, uint32_t* cp, size_t* length) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned first = byte(0);
  if (first < 0x80) {
    *cp = first;
    *length = 1;
    return true;
  }
  size_t count;        // bytes of the character
  unsigned low = 0x80;  // the range of the second byte (the first's shortest forms)
  unsigned high = 0xBF;
  if (first >= 0xC2 && first <= 0xDF) {
    count = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    count = 3;
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;  // no surrogates
  } else if (first >= 0xF0 && first <= 0xF4) {
    count = 4;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return false;
  }
  if (text.size() - at < count) return false;
  uint32_t value = first & (0x7F >> count);
  for (size_t i = 1; i < count; ++i) {
    const unsigned next = byte(i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return false;
    value = (value << 6) | (next & 0x3F);
  }
  *cp = value;
  *length = count;
  return true;
}

// Appends the CP932 form of a code point; false when it has none.
bool append_cp932(uint32_t cp, std::string& out) {
  if (cp >= kCp932EncodeLimit) return cp >= kCp932DroppedFirst && cp <= kCp932DroppedLast;
  const unsigned code =
      kEncodeCodes[kEncodeBlock[cp >> kCp932EncodeShift]][cp & ((1u << kCp932EncodeShift) - 1)];
  if (code == kCp932NoCode) return false;
  if (code >= 0x100) out += static_cast<char>(code >> 8);
  out += static_cast<char>(code & 0xFF);
  return true;
}

}  // namespace

void append_utf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    const char bytes[] = {static_cast<char>(0xC0 | (cp >> 6)),
                          static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(bytes, 2);
  } else if (cp < 0x10000) {
    const char bytes[] = {static_cast<char>(0xE0 | (cp >> 12)),
                          static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                          static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(bytes, 3);
  } else {
    const char bytes[] = {static_cast<char>(0xF0 | (cp >> 18)),
                          static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                          static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                          static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(bytes, 4);
  }
}

bool utf8_to_sjis(std::string_view utf8, std::string& out, size_t* bad_offset) {
  out.clear();
  size_t at = 0;
  while (at < utf8.size()) {
    uint32_t cp = 0;
    size_t length = 0;
    if (!read_utf8(utf8, at, &cp, &length) || !append_cp932(cp, out)) {
      if (bad_offset) *bad_offset = at;
      return false;
    }
    at += length;
  }
  return true;
}

char32_t sjis_pair_character(unsigned lead, unsigned trail) {
  if (lead > 0xFF || kDecodeSingle[lead] != kCp932Lead) return 0xFFFD;
  const unsigned cp = decode_pair(lead, trail);
  return cp == kCp932None ? char32_t{0xFFFD} : static_cast<char32_t>(cp);
}

std::string sjis_to_utf8(std::string_view sjis) {
  std::string out;
  out.reserve(sjis.size());
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(sjis[i]); };
  size_t at = 0;
  while (at < sjis.size()) {
    const unsigned first = byte(at);
    const bool has_next = at + 1 < sjis.size();
    unsigned cp = kDecodeSingle[first];
    size_t length = 1;
    if (cp == kCp932Lead) {
      cp = has_next ? decode_pair(first, byte(at + 1)) : kCp932None;
      length = 2;
    }
    if (cp == kCp932None) {
      // A byte or pair without a character: one U+FFFD for the pair when the byte is a
      // lead byte followed by a trail byte, else for the single byte.
      out.append(kReplacement);
      length = has_next && is_sjis_lead(first) && is_sjis_trail(byte(at + 1)) ? 2 : 1;
    } else {
      append_utf8(cp, out);
    }
    at += length;
  }
  return out;
}

}  // namespace veldor
