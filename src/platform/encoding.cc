// UTF-8 <-> CP932 through iconv. Each call opens its own converter: the conversions are
// short and this keeps the functions free of shared state.
#include "platform/encoding.h"

#include <cerrno>
#include <iconv.h>

#include <new>

#include "platform/sjis_bytes.h"

namespace veldor {
namespace {

// One iconv descriptor for the length of a call.
class Converter {
 public:
  // Memory that runs out while the converter is made ends the program like any other
  // allocation failure.
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (!ok() && errno == ENOMEM) throw std::bad_alloc();
  }
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much of [*in, *in + *left) as it can, appending to out. Returns 0 when all
  // was converted, else the errno that stopped it (*in then points at the failing byte).
  int run(const char** in, size_t* left, std::string& out) {
    char chunk[1024];
    while (*left > 0) {
      char* dest = chunk;
      size_t room = sizeof chunk;
      char* src = const_cast<char*>(*in);
      size_t result = iconv(cd_, &src, left, &dest, &room);
      *in = src;
      out.append(chunk, static_cast<size_t>(dest - chunk));
      if (result == static_cast<size_t>(-1) && errno != E2BIG) return errno;
    }
    return 0;
  }

 private:
  iconv_t cd_;
};

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

bool utf8_to_sjis(std::string_view utf8, std::string& out, size_t* bad_offset) {
  out.clear();
  Converter conv("CP932", "UTF-8");
  if (!conv.ok()) {
    if (bad_offset) *bad_offset = 0;
    return false;
  }
  const char* in = utf8.data();
  size_t left = utf8.size();
  if (conv.run(&in, &left, out) != 0) {
    if (bad_offset) *bad_offset = static_cast<size_t>(in - utf8.data());
    return false;
  }
  return true;
}

std::string sjis_to_utf8(std::string_view sjis) {
  std::string out;
  Converter conv("UTF-8", "CP932");
  if (!conv.ok()) return out;
  const char* in = sjis.data();
  size_t left = sjis.size();
  while (left > 0) {
    if (conv.run(&in, &left, out) == 0) break;
    // A byte or pair without a character: one U+FFFD for the pair when the byte is a lead
    // byte followed by a trail byte, else for the single byte.
    size_t skip = 1;
    if (left >= 2 && is_sjis_lead(static_cast<unsigned char>(in[0])) &&
        is_sjis_trail(static_cast<unsigned char>(in[1]))) {
      skip = 2;
    }
    out.append(kReplacement);
    in += skip;
    left -= skip;
  }
  return out;
}

}  // namespace veldor
