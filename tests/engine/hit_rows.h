// The hits of a hit list as rows (file number, slot, key), for comparing lists in tests.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/hit_list.h"

namespace veldor::testing {

struct Hit {
  uint8_t file;
  uint8_t slot;
  uint16_t key;
  bool operator==(const Hit&) const = default;
};

inline std::vector<Hit> hits_of(const HitList& list) {
  std::vector<Hit> out;
  for (uint32_t i = 0; i < list.hit_count; ++i) {
    out.push_back({list.file_numbers[i], list.record_indices[i], list.keys[i]});
  }
  return out;
}

}  // namespace veldor::testing
