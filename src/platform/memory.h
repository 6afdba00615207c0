// Memory straight from the system, zero-filled: a page of it costs nothing until it is
// first touched, so a buffer sized for the largest case costs only what is used of it (the
// start of a program that only shows a menu touches none of its record buffer).
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace veldor {

// Gives a block back to the system; knows its size.
struct SystemBlockDeleter {
  std::size_t bytes = 0;
  void operator()(void* block) const noexcept;
};

template <typename T>
using SystemArray = std::unique_ptr<T[], SystemBlockDeleter>;

// A zero-filled block of `bytes` bytes, or null when the system refuses it.
void* map_zeroed(std::size_t bytes) noexcept;

// `count` zero-valued elements of T; null when the system refuses the memory.
template <typename T>
SystemArray<T> allocate_zeroed(std::size_t count) noexcept {
  const std::size_t bytes = (count > 0 ? count : 1) * sizeof(T);
  return SystemArray<T>(static_cast<T*>(map_zeroed(bytes)), SystemBlockDeleter{bytes});
}

// The same, ending the program as a failed new does (std::bad_alloc) when refused.
template <typename T>
SystemArray<T> allocate_zeroed_or_throw(std::size_t count) {
  SystemArray<T> block = allocate_zeroed<T>(count);
  if (!block) throw std::bad_alloc();
  return block;
}

}  // namespace veldor
