// Worker threads on POSIX threads.
#include "platform/workers.h"

#include <sched.h>
#include <signal.h>

namespace veldor {

int available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int n = CPU_COUNT(&set);
  return n > 0 ? n : 1;
}

void* WorkerGroup::run(void* start) {
  const Start& s = *static_cast<const Start*>(start);
  s.body(s.context, s.index);
  return nullptr;
}

int WorkerGroup::start(int count, void (*body)(void*, int), void* context) {
  if (count > kMaxWorkers) count = kMaxWorkers;
  // A thread inherits the signal mask of its creator: block everything around the
  // creation, then restore the main thread's own mask.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  pthread_attr_t attr;
  const bool have_attr = pthread_attr_init(&attr) == 0;
  // Workers need little stack; a smaller reservation keeps the address space small.
  if (have_attr) pthread_attr_setstacksize(&attr, 1 << 20);
  while (started_ < count) {
    starts_[started_] = Start{body, context, started_};
    if (pthread_create(&threads_[started_], have_attr ? &attr : nullptr, &WorkerGroup::run,
                       &starts_[started_]) != 0) {
      break;
    }
    ++started_;
  }
  if (have_attr) pthread_attr_destroy(&attr);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return started_;
}

void WorkerGroup::join() {
  for (int i = 0; i < started_; ++i) pthread_join(threads_[i], nullptr);
  started_ = 0;
}

}  // namespace veldor
