// A fresh directory under /tmp for one test, removed with everything in it afterwards.
#pragma once

#include <string>

namespace veldor::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory with a trailing "/", ready to serve as a data directory prefix.
  const std::string& path() const { return path_; }
  // Writes a file (bytes as given) into the directory.
  void write(const std::string& name, const std::string& bytes) const;
  // Reads a file of the directory; "" when missing.
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace veldor::testing
