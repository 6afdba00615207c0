// Worker threads for work that splits into independent pieces. Workers run with every
// signal blocked, so that signals keep reaching the main thread, as the program's
// handlers expect; they allocate nothing of their own.
#pragma once

#include <pthread.h>

namespace veldor {

// Processors this process may run on (its CPU affinity), at least 1.
[[nodiscard]] int available_processors();

class WorkerGroup {
 public:
  WorkerGroup() = default;
  WorkerGroup(const WorkerGroup&) = delete;
  WorkerGroup& operator=(const WorkerGroup&) = delete;
  ~WorkerGroup() { join(); }

  // Starts up to `count` threads (at most kMaxWorkers), thread i running body(context, i).
  // Returns how many started: fewer when the system refuses more, perhaps 0, and the
  // caller then does the work itself.
  [[nodiscard]] int start(int count, void (*body)(void* context, int index), void* context);
  // Waits for every started thread to return.
  void join();

  static constexpr int kMaxWorkers = 16;

 private:
  struct Start {
    void (*body)(void*, int);
    void* context;
    int index;
  };
  static void* run(void* start);

  pthread_t threads_[kMaxWorkers] = {};
  Start starts_[kMaxWorkers] = {};
  int started_ = 0;
};

}  // namespace veldor
