// The record that the data tool keeps in a data directory while a repack of it is not
// finished: its data, memo and index files may then belong to two catalogues at once.
// While it is there the program writes no memo and no index file (reading goes on); the
// data tool's next command that writes finishes the repack. Its form: docs/formats.md.
#pragma once

#include <string>

#include "platform/files.h"

namespace veldor {

inline constexpr char kRepackRecordName[] = "REPACK.VLD";

// True when the data directory holds an unfinished repack's record.
[[nodiscard]] inline bool repack_unfinished(Files& files, const std::string& data_dir) {
  return files.regular_exists(data_dir, kRepackRecordName);
}

}  // namespace veldor
