// Screen codes: the values of ScreenState and ReturnScreen.
#pragma once

#include <cstdint>

namespace veldor {

enum ScreenCode : uint8_t {
  kNoScreen = 0,  // ReturnScreen before any screen has set it
  SCREEN_MAIN_MENU = 1,
  SCREEN_DB_MENU = 10,
  SCREEN_SEARCH_FORM = 11,
  SCREEN_READ_NEWEST = 12,
  SCREEN_READ_OLDEST = 13,
  SCREEN_COMMENT_SEARCH = 14,
  SCREEN_SEARCH_RUN = 15,
  SCREEN_RESULT_LIST = 16,
  SCREEN_INDEX_MENU = 20,
};

}  // namespace veldor
