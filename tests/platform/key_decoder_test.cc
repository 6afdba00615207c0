#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace veldor {
namespace {

std::string decode(const std::string& raw, bool utf8, int erase = -1) {
  KeyDecoder decoder(utf8, erase);
  std::string keys;
  for (char c : raw) decoder.feed(static_cast<unsigned char>(c), keys);
  decoder.finish(keys);
  return keys;
}

TEST(KeyDecoder, ByteRules) {
  struct Case {
    std::string raw;
    int erase;
    std::string keys;
  };
  const Case cases[] = {
      {"ab\x7F", -1, "ab\x08"},
      {"a\x08", -1, "a\x08"},
      {"a\x15" "b", 0x15, "a\x08" "b"},        // the terminal's erase character
      {"1\n", -1, "1\r"},
      {"1\r\n2\n\n", -1, "1\r2\r\r"},           // CR LF is one Return
      {"\r\r\n", -1, "\r\r"},
      {"\r\x1B[A\n", -1, "\r\r"},               // the LF no longer follows the CR
      {"\x1B[A\x1B[1;5C\x1B[200~x", -1, "x"},   // cursor and function keys dropped whole
      {"\x1B[\x83?1A" "b", -1, "b"},           // every byte up to the final one
      {"\x1BOPq\x1BO", -1, "q"},                // ESC O and one byte
      {"\x1B" "a", -1, "\x1B" "a"},             // other ESC is a key
      {"\x1B\x1B[Bz", -1, "\x1Bz"},
      {"\x1B\r\n", -1, "\x1B\r"},
      {"x\x1B", -1, "x\x1B"},                   // an ESC at the end of input
      {"\x83\x41\x88\x9F", -1, "\x83\x41\x88\x9F"},  // Shift-JIS passes in byte mode
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.raw, false, c.erase), c.keys) << c.raw;
    // The same rules hold in UTF-8 mode for input that is plain ASCII.
    bool ascii = true;
    for (char ch : c.raw) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
    if (ascii) {
      EXPECT_EQ(decode(c.raw, true, c.erase), c.keys) << "UTF-8 mode: " << c.raw;
    }
  }
}

TEST(KeyDecoder, Utf8TypedCharacters) {
  struct Case {
    std::string raw;
    std::string keys;
  };
  const Case cases[] = {
      {"３", "\x82\x52"},
      {"ｱ", "\xB1"},
      {"aア\x7F", "a\x83\x41\x08"},
      {"é!", "!"},                             // no Shift-JIS form: ignored
      {"\xE3\x82" "b", "b"},                   // cut short by an ASCII byte
      {"\xE3\x82\xE3\x82\xA2", "\x83\x41"},    // cut short by the next character
      {"\x82\xA2" "c\xFF\xC0\xAF", "c"},       // stray and impossible bytes
      {"\xE3\x82\x1B[Ax", "x"},                // cut short by a key sequence
      {"\xED\xA0\x80" "d", "d"},               // an encoded surrogate is no character
      {"\xF0\x9F\x98\x80" "e", "e"},
      {"\x1B" "ア", "\x1B\x83\x41"},
      {"\xE3\x82", ""},                        // cut off by the end of input
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.raw, true), c.keys) << c.raw;
}

}  // namespace
}  // namespace veldor
