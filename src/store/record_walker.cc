// The record walker: the windows of a data file and the ends of its records.
#include "store/record_walker.h"

#include <algorithm>
#include <cstring>

namespace veldor {
namespace {

constexpr int kSlots = static_cast<int>(kRecordsPerFile);

// For each slot, the smallest offset of the file above its own, the offsets read as
// unsigned 32-bit numbers (so that -1 and other negative ones come last). A valid header
// has them in order: each slot's successor is then the next greater one behind it.
// Otherwise the offsets are sorted first and each slot's successor looked up among them.
void find_next_starts(const int32_t* offsets, uint32_t* next) {
  uint32_t sorted[kSlots];
  for (int i = 0; i < kSlots; ++i) sorted[i] = static_cast<uint32_t>(offsets[i]);
  constexpr uint32_t kNone = 0xFFFFFFFFu;
  if (std::is_sorted(sorted, sorted + kSlots)) {
    next[kSlots - 1] = kNone;
    for (int i = kSlots - 2; i >= 0; --i)
      next[i] = sorted[i + 1] > sorted[i] ? sorted[i + 1] : next[i + 1];
    return;
  }
  std::sort(sorted, sorted + kSlots);
  for (int i = 0; i < kSlots; ++i) {
    const uint32_t* above =
        std::upper_bound(sorted, sorted + kSlots, static_cast<uint32_t>(offsets[i]));
    next[i] = above == sorted + kSlots ? kNone : *above;
  }
}

bool is_terminator(std::string_view text, size_t line_start) {
  return text.size() >= line_start + 2 && text[line_start] == '-' && text[line_start + 1] == '-';
}

}  // namespace

// Reads up to kRecordBufferSize bytes at `offset` into the record buffer with one read
// call and puts a 0 byte behind them. Returns true when the window reaches the end of
// the file, which the read tells by asking for one byte more (it lands where the 0 byte
// goes); in a file of known size it asks for no more than the file holds. A failed read
// holds nothing.
bool RecordWalker::read_window(int32_t offset) {
  char* buffer = data_.buffer.get();
  data_.held = 0;
  bool at_end = true;
  if (offset >= 0 && (in_memory_ || (files_ != nullptr && handle_ != kNoHandle))) {
    const size_t wanted = bytes_to_read(window_.file_size, offset, kRecordBufferSize + 1);
    if (in_memory_) {
      const auto from = static_cast<size_t>(offset);
      data_.held = from < bytes_.size() ? std::min(wanted, bytes_.size() - from) : 0;
      if (data_.held > 0) std::memcpy(buffer, bytes_.data() + from, data_.held);
    } else {
      const IoResult r = files_->read_at(handle_, buffer, wanted, offset);
      if (r.bytes > 0) data_.held = static_cast<size_t>(r.bytes);
    }
    if (data_.held > kRecordBufferSize) {
      data_.held = kRecordBufferSize;
      at_end = false;
    }
  }
  buffer[data_.held] = '\0';
  return at_end;
}

// The last slot from `first` on whose record starts inside the window; one less when
// the window does not reach the end of the file, as that record may be cut off.
int RecordWalker::last_in_window(int first, int32_t base, bool at_end) const {
  int last = first - 1;
  for (int i = first; i < kSlots; ++i) {
    if (static_cast<uint32_t>(offsets_[i]) - static_cast<uint32_t>(base) < data_.held) last = i;
  }
  return at_end ? last : last - 1;
}

void RecordWalker::set_window(int first, int last, int32_t base) {
  window_.first = static_cast<uint8_t>(first);
  window_.last = static_cast<int8_t>(last);
  window_.offset = base;
}

void RecordWalker::start(Handle h, off_t size) {
  handle_ = h;
  in_memory_ = false;
  bytes_ = {};
  window_.file_size = size;
  read_header();
}

void RecordWalker::start(std::string_view bytes) {
  handle_ = kNoHandle;
  in_memory_ = true;
  bytes_ = bytes;
  window_.file_size = static_cast<off_t>(bytes.size());
  read_header();
}

void RecordWalker::read_header() {
  const bool at_end = read_window(0);
  parse_header(data_.buffer.get(), data_.held, offsets_);
  find_next_starts(offsets_, window_.next_start);
  set_window(0, last_in_window(0, 0, at_end), 0);
}

RecordSpan RecordWalker::record_read(int slot) {
  char* buffer = data_.buffer.get();
  const int32_t offset = offsets_[slot];
  if (offset < 0) {
    char* end = buffer + data_.held;
    return {end, end, end};
  }
  uint32_t start = static_cast<uint32_t>(offset) - static_cast<uint32_t>(window_.offset);
  if (slot > window_.last || start >= data_.held) {
    // The window that begins with this record. A record longer than the window is
    // taken from what the window holds of it, and the next record gets a window again.
    const bool at_end = read_window(offset);
    int last = last_in_window(slot, offset, at_end);
    if (last < slot) last = slot;
    set_window(slot, last, offset);
    start = 0;
  }
  char* end = buffer + data_.held;
  if (start >= data_.held) return {end, end, end};  // the file does not hold it
  return span(slot, start);
}

size_t whole_record_limit(const int32_t offsets[kRecordsPerFile], size_t offset, size_t size) {
  size_t limit = size;
  for (size_t j = 0; j < kRecordsPerFile; ++j) {
    if (offsets[j] < 0) continue;
    const auto o = static_cast<size_t>(offsets[j]);
    if (o > offset && o < limit) limit = o;
  }
  return limit;
}

TerminatorPlace find_terminator(std::string_view text) {
  size_t p = 0;
  while (p < text.size()) {
    const size_t line = p;
    const bool terminator = is_terminator(text, p);
    const void* lf = std::memchr(text.data() + p, '\n', text.size() - p);
    p = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text.data()) + 1 : text.size();
    if (terminator) return {line, p};
  }
  return {text.size(), text.size()};
}

std::string_view record_text(std::string_view bytes, const int32_t offsets[kRecordsPerFile],
                             int slot) {
  if (slot < 0 || slot >= kSlots) return {};
  const int32_t offset = offsets[slot];
  if (offset < static_cast<int32_t>(kHeaderSize) || static_cast<size_t>(offset) >= bytes.size())
    return {};
  const auto start = static_cast<size_t>(offset);
  const std::string_view text =
      bytes.substr(start, whole_record_limit(offsets, start, bytes.size()) - start);
  return text.substr(0, find_terminator(text).through);
}

}  // namespace veldor
