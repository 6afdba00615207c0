// Running out of memory: the reserve, the new-handler and the way out.
#include "shell/out_of_memory.h"

#include <cstdlib>
#include <new>

#include "platform/console.h"
#include "shell/output.h"
#include "shell/quit.h"
#include "shell/session.h"
#include "shell/startup_texts.h"

namespace veldor {
namespace {

constexpr size_t kReserveSize = 64 * 1024;  // far more than the way out needs

char* reserve = nullptr;  // set aside by keep_memory_reserve, given back on a failure

// Called by operator new when an allocation fails: gives the reserve back and lets the
// failure be thrown, so that the program ends instead of running on without a reserve.
void on_allocation_failure() {
  delete[] reserve;
  reserve = nullptr;
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

}  // namespace

void keep_memory_reserve() {
  reserve = new (std::nothrow) char[kReserveSize];
  std::set_new_handler(on_allocation_failure);
}

void end_out_of_memory(Session* s, Console* console) {
  delete[] reserve;  // when the failure was not one of operator new's
  reserve = nullptr;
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
