// generate: synthetic databases for benchmarks.
#include <cstdio>

#include "veldor_data/tool.h"

namespace veldor::data_tool {

int generate(Files&, const Options&) {
  std::fprintf(stderr, "veldor-data generate: not available yet\n");
  return 1;
}

}  // namespace veldor::data_tool
