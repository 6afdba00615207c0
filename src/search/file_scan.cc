// Data files shared out among worker threads, results taken back in file order.
#include "search/file_scan.h"

#include <atomic>
#include <memory>
#include <string>

#include "platform/workers.h"
#include "shell/session.h"

namespace veldor {
namespace {

constexpr int kWorkerLimit = 4;  // reading the files scales no further (measured)

// One data file of the search. The path is found on the main thread (the case-blind
// lookup keeps a listing that only it touches); the worker that takes the job opens,
// tests and closes the file, then sets `done`.
struct Job {
  int number = 0;
  std::string path;
  std::atomic<bool> done{false};
  FileHits hits;
};

// The jobs and the workers' buffers. Workers take the jobs in file order, one at a time;
// the main thread waits for each job's `done` in the same order.
class SharedJobs {
 public:
  SharedJobs(Files& files, FileTest test, const void* context, Job* jobs, int total,
             int workers)
      : files_(files), test_(test), context_(context), jobs_(jobs), total_(total),
        buffers_(new char[static_cast<std::size_t>(workers) * (kRecordBufferSize + 1)]),
        offsets_(new int32_t[static_cast<std::size_t>(workers) * kRecordsPerFile]) {}

  static void work(void* self, int index) { static_cast<SharedJobs*>(self)->work(index); }

 private:
  void work(int index) {
    std::size_t held = 0;
    char* const buffer = buffers_.get() + static_cast<std::size_t>(index) * (kRecordBufferSize + 1);
    const WindowBuffer w{files_, buffer, held};
    int32_t* const offsets = offsets_.get() + static_cast<std::size_t>(index) * kRecordsPerFile;
    for (;;) {
      const int i = next_.fetch_add(1, std::memory_order_relaxed);
      if (i >= total_) return;
      Job& job = jobs_[i];
      const Handle h = files_.open_read(job.path);
      test_(context_, w, offsets, h, job.hits);
      if (h != kNoHandle) files_.close(h);
      job.done.store(true, std::memory_order_release);
      job.done.notify_one();
    }
  }

  Files& files_;
  const FileTest test_;
  const void* const context_;
  Job* const jobs_;
  const int total_;
  std::unique_ptr<char[]> buffers_;
  std::unique_ptr<int32_t[]> offsets_;
  std::atomic<int> next_{0};
};

// A finished job: its hits into the hit list, its progress line out.
void finish_job(Session& s, const Job& job, const char* progress) {
  const auto number = static_cast<uint8_t>(job.number);
  for (int i = 0; i < job.hits.count; ++i) store_hit(s, number, job.hits.slots[i], job.hits.keys[i]);
  put_screen(s, format(progress, job.number + 1, s.hits.hit_count));
}

}  // namespace

int search_worker_count(const Session& s) {
  if (s.search_workers >= 0) return s.search_workers;
  const int n = available_processors();
  if (n <= 1) return 0;  // one processor: threads would only add switching
  return n < kWorkerLimit ? n : kWorkerLimit;
}

void scan_data_files(Session& s, FileTest test, const void* context, const char* progress,
                     int workers) {
  Job jobs[kLastFileNumber + 1];
  int total = 0;
  for (int f = 0; f <= kLastFileNumber; ++f) {
    if (!data_file_exists(s, f)) continue;
    Job& job = jobs[total++];
    job.number = f;
    job.path = s.files.resolve(s.data_dir, data_file_name(s.database().prefix, f));
  }
  if (workers > total) workers = total;
  if (workers > 0) {
    SharedJobs shared(s.files, test, context, jobs, total, workers);
    WorkerGroup group;
    if (group.start(workers, &SharedJobs::work, &shared) > 0) {
      for (int i = 0; i < total; ++i) {
        jobs[i].done.wait(false, std::memory_order_acquire);
        finish_job(s, jobs[i], progress);
      }
      group.join();
      return;
    }
  }
  // On this thread alone, through the shared record buffer.
  const WindowBuffer w{s.files, s.data.buffer.get(), s.data.held};
  for (int i = 0; i < total; ++i) {
    const Handle h = s.files.open_read(jobs[i].path);
    test(context, w, s.data.offsets, h, jobs[i].hits);
    if (h != kNoHandle) s.files.close(h);
    finish_job(s, jobs[i], progress);
  }
}

}  // namespace veldor
