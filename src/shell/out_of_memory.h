// Running out of memory. A reserve is set aside first thing; when an allocation fails the
// reserve is given back, so that the way out (the message, the capture file, the
// terminal) still finds room, and the failure travels on as std::bad_alloc to main, the
// one place that catches it. Process-wide by nature, like the signal handlers: the C++
// runtime calls its new-handler without arguments.
#pragma once

namespace veldor {

class Console;
struct Session;

// Sets the reserve aside and installs the new-handler. Call once, before anything else.
void keep_memory_reserve();

// Ends the program after an allocation failure with "メモリが足りません..." and status 1:
// through the session when there is one (capture file written, terminal restored), else
// through the console, else straight to standard output.
[[noreturn]] void end_out_of_memory(Session* s, Console* console);

}  // namespace veldor
