// Running out of memory: the reserve, the new-handler and the way out.
#include "shell/out_of_memory.h"

#include <cstdlib>
#include <new>

#include "platform/console.h"
#include "session/output.h"
#include "session/quit.h"
#include "session/session.h"
#include "shell/startup_texts.h"

namespace veldor {
namespace {

constexpr size_t kReserveSize = 64 * 1024;  // far more than the way out needs

// Set aside by keep_memory_reserve, given back on a failure. Taken with malloc: the
// nothrow form of new throws (and catches) inside, and a throw needs memory of its own.
void* reserve = nullptr;

void give_back_reserve() {
  std::free(reserve);
  reserve = nullptr;
}

// Called by operator new when an allocation fails: gives the reserve back and lets the
// failure be thrown, so that the program ends instead of running on without a reserve.
void on_allocation_failure() {
  give_back_reserve();
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

}  // namespace

void keep_memory_reserve() {
  reserve = std::malloc(kReserveSize);
  // Without even the reserve, a failure could not be reported later: end now.
  if (reserve == nullptr) end_out_of_memory(nullptr, nullptr);
  std::set_new_handler(on_allocation_failure);
}

void end_out_of_memory(Session* s, Console* console) {
  give_back_reserve();  // when the failure was not one of operator new's
  if (s != nullptr) {
    try {
      put_screen(*s, texts::kOutOfMemory);
    } catch (const std::bad_alloc&) {
      // Even the message found no room; the capture file and the terminal come first.
    }
    end_program(*s, 1);
  }
  if (console != nullptr) {
    try {
      console->write(texts::kOutOfMemory);
    } catch (const std::bad_alloc&) {
    }
    console->restore();
    console->exit_process(1);
  }
  write_unconverted(texts::kOutOfMemory);
  std::exit(1);  // the terminal is given back at exit
}

}  // namespace veldor
