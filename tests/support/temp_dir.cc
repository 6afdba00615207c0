/*
 * The constructor fixes a slash-ended prefix, and the file methods simply put it before the given
 * name.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace veldor::testing {

TempDir::TempDir() {
  // A writable array, because mkdtemp replaces the X's in place.
  char pattern[] = "/tmp/veldor-test-XXXXXX";
  const char* made = mkdtemp(pattern);
  path_ = std::string(made ? made : "/tmp") + "/";
}

TempDir::~TempDir() {
  // With an error_code, remove_all reports file system errors without throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(path_ + name, std::ios::binary);
  // If the open failed, the first iterator already equals the end, giving "".
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::exists(const std::string& name) const {
  return std::filesystem::exists(path_ + name);
}

}  // namespace veldor::testing
