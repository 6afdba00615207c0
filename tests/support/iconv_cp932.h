// The C library's "CP932" converter (iconv) behind the interface of platform/encoding.h:
// the reference the built-in tables are tested against. One descriptor each way for the
// object's life, set back to its initial state before every conversion.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace veldor::testing {

class IconvCp932 {
 public:
  IconvCp932();
  ~IconvCp932();
  IconvCp932(const IconvCp932&) = delete;
  IconvCp932& operator=(const IconvCp932&) = delete;

  // False when the C library has no CP932 converter.
  bool ok() const;

  // As utf8_to_sjis and sjis_to_utf8.
  bool utf8_to_sjis(std::string_view utf8, std::string& out, size_t* bad_offset);
  std::string sjis_to_utf8(std::string_view sjis);

 private:
  iconv_t to_sjis_;
  iconv_t to_utf8_;
};

}  // namespace veldor::testing
