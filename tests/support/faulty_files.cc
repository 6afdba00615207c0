/*
 * Decides for each write and open whether to inject a fault or pass the call on. Writes ask
 * allowed() how many bytes may reach the inner Files; opens ask open_fails().
 */
#include "faulty_files.h"

namespace veldor::testing {

void FaultyFiles::fail_write(int nth, bool stays_full, int error) {
  // Stored as an absolute count: after 3 writes, nth 2 makes write 5 fail. Zero or less cancels
  // the fault.
  fail_at_ = nth > 0 ? writes + nth : 0;
  stays_full_ = stays_full;
  write_error_ = error;
}

size_t FaultyFiles::allowed(size_t size, int* error) {
  ++writes;
  *error = 0;
  if (fail_at_ == 0 || writes < fail_at_) return size;
  if (writes > fail_at_ && !stays_full_) return size;
  ++failed_writes;
  *error = write_error_;
  // The failing write stores half, 5 of 10 bytes; later ones on a full disk store nothing.
  return writes == fail_at_ ? size / 2 : 0;
}

bool FaultyFiles::open_fails(const std::string& path, bool for_writing) const {
  auto ends_in = [&path](const std::string& suffix) {
    // The size test comes first, as the subtraction would wrap for a path shorter than the suffix.
    return path.size() >= suffix.size() &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  for (const std::string& suffix : failing_opens_) {
    if (ends_in(suffix)) return true;
  }
  for (const std::string& suffix : failing_write_opens_) {
    if (for_writing && ends_in(suffix)) return true;
  }
  return false;
}

Handle FaultyFiles::open_read(const std::string& path) {
  // Counted before the check, so refused opens count too.
  ++opens;
  if (open_fails(path)) {
    errno = EACCES;
    return kNoHandle;
  }
  return inner_.open_read(path);
}

Handle FaultyFiles::open_read_write(const std::string& path) {
  ++opens;
  if (open_fails(path, true)) {
    errno = EACCES;
    return kNoHandle;
  }
  return inner_.open_read_write(path);
}

Handle FaultyFiles::create_exclusive(const std::string& path) {
  ++opens;
  if (open_fails(path, true)) {
    errno = EACCES;
    return kNoHandle;
  }
  return inner_.create_exclusive(path);
}

IoResult FaultyFiles::write_at(Handle h, const void* buffer, size_t size, off_t offset) {
  int error = 0;
  size_t n = allowed(size, &error);
  IoResult r = n > 0 ? inner_.write_at(h, buffer, n, offset) : IoResult{};
  // An error from the inner write takes precedence over the injected one.
  if (error != 0 && r.error == 0) r.error = error;
  return r;
}

IoResult FaultyFiles::write(Handle h, const void* buffer, size_t size) {
  int error = 0;
  size_t n = allowed(size, &error);
  IoResult r = n > 0 ? inner_.write(h, buffer, n) : IoResult{};
  if (error != 0 && r.error == 0) r.error = error;
  return r;
}

}  // namespace veldor::testing
