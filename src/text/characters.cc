// Character-wise tests on Shift-JIS text.
#include "text/characters.h"

#include <cstring>

#include "platform/sjis_bytes.h"

namespace veldor {

bool has_character(const char* text, size_t size, const char* mark) {
  const size_t length = strnlen(text, size);
  const size_t mark_size = strlen(mark);
  for (size_t i = 0; i < length;) {
    if (length - i >= mark_size && memcmp(text + i, mark, mark_size) == 0) return true;
    // A lead byte in last place takes i to length + 1; the loop test stops there, before length -
    // i can wrap.
    i += is_sjis_lead(static_cast<unsigned char>(text[i])) ? 2 : 1;
  }
  return false;
}

bool ends_on_character(const char* term, std::size_t length) {
  std::size_t i = 0;
  while (i < length) i += fold_lead_byte(static_cast<unsigned char>(term[i])) ? 2 : 1;
  // A lone 0x81 of length 1 leaves i at 2, hence false; an empty term gives true.
  return i == length;
}

}  // namespace veldor
