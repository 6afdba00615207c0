#include "iconv_cp932.h"

#include <cerrno>

#include "platform/sjis_bytes.h"

namespace veldor::testing {
namespace {

const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

// Converts as much of [*in, *in + *left) as it can, appending to out. Returns 0 when all
// was converted, else the errno that stopped it (*in then points at the failing byte).
int run(iconv_t cd, const char** in, size_t* left, std::string& out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char chunk[1024];
  while (*left > 0) {
    char* dest = chunk;
    size_t room = sizeof chunk;
    char* src = const_cast<char*>(*in);
    size_t result = iconv(cd, &src, left, &dest, &room);
    *in = src;
    out.append(chunk, static_cast<size_t>(dest - chunk));
    if (result == static_cast<size_t>(-1) && errno != E2BIG) return errno;
  }
  return 0;
}

}  // namespace

IconvCp932::IconvCp932()
    : to_sjis_(iconv_open("CP932", "UTF-8")), to_utf8_(iconv_open("UTF-8", "CP932")) {}

IconvCp932::~IconvCp932() {
  if (to_sjis_ != kNoDescriptor) iconv_close(to_sjis_);
  if (to_utf8_ != kNoDescriptor) iconv_close(to_utf8_);
}

bool IconvCp932::ok() const { return to_sjis_ != kNoDescriptor && to_utf8_ != kNoDescriptor; }

bool IconvCp932::utf8_to_sjis(std::string_view utf8, std::string& out, size_t* bad_offset) {
  out.clear();
  const char* in = utf8.data();
  size_t left = utf8.size();
  if (run(to_sjis_, &in, &left, out) != 0) {
    if (bad_offset) *bad_offset = static_cast<size_t>(in - utf8.data());
    return false;
  }
  return true;
}

std::string IconvCp932::sjis_to_utf8(std::string_view sjis) {
  std::string out;
  const char* in = sjis.data();
  size_t left = sjis.size();
  while (left > 0) {
    if (run(to_utf8_, &in, &left, out) == 0) break;
    // A byte or pair without a character: one U+FFFD for the pair when the byte is a lead
    // byte followed by a trail byte, else for the single byte.
    size_t skip = 1;
    if (left >= 2 && is_sjis_lead(static_cast<unsigned char>(in[0])) &&
        is_sjis_trail(static_cast<unsigned char>(in[1]))) {
      skip = 2;
    }
    out.append("\xEF\xBF\xBD");
    in += skip;
    left -= skip;
  }
  return out;
}

}  // namespace veldor::testing
