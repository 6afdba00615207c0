#include "text/characters.h"

#include <gtest/gtest.h>

#include <string>

#include "support/sjis.h"

namespace veldor::testing {
namespace {

TEST(HasCharacter, WholeCharactersOnly) {
  const std::string circle = sj("○");  // 0x81 0x9B
  EXPECT_TRUE(has_character(sj("○作成する").c_str(), 80, circle.c_str()));
  EXPECT_TRUE(has_character(sj("ab○").c_str(), 80, circle.c_str()));
  EXPECT_FALSE(has_character(sj("●作成済").c_str(), 80, circle.c_str()));
  EXPECT_FALSE(has_character("", 80, circle.c_str()));
  // A trail byte 0x81 followed by a lead byte 0x9B is no ○.
  EXPECT_FALSE(has_character("\x88\x81\x9B\x40", 80, circle.c_str()));
  // A form slot without a terminator is read only within its size.
  char full[4] = {'x', 'x', '\x81', '\x9B'};
  EXPECT_FALSE(has_character(full, 2, circle.c_str()));
  EXPECT_TRUE(has_character(full, 4, circle.c_str()));
}

}  // namespace
}  // namespace veldor::testing
