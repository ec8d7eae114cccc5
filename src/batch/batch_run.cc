#include "batch/batch_run.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "batch/progress.h"
#include "batch/sample_budget.h"

namespace convrt::batch {

namespace {

using Clock = std::chrono::steady_clock;

/// How long the work goes on before the progress line shows, and how often
/// it is redrawn.
constexpr auto kProgressDelay = std::chrono::milliseconds(500);
constexpr auto kProgressPeriod = std::chrono::milliseconds(100);

/// What the workers and the thread that prints share.
struct Shared {
  std::mutex mutex;
  std::condition_variable finished;   ///< A file is done.
  size_t next = 0;                    ///< The next job to take.
  std::map<size_t, FileReport> done;  ///< Reports not yet printed.
  std::set<size_t> running;
  SampleBudget samples;  ///< What the files' sample banks hold, together.
};

void work(const std::vector<Job>& jobs, const Settings& settings, Shared& shared) {
  for (;;) {
    size_t index = 0;
    {
      const std::lock_guard<std::mutex> hold(shared.mutex);
      if (shared.next == jobs.size()) {
        return;
      }
      index = shared.next++;
      shared.running.insert(index);
    }
    FileReport report;
    {
      SampleBudget::Share share(shared.samples, index);
      report = convert_file(jobs[index], settings, &share);
    }
    {
      const std::lock_guard<std::mutex> hold(shared.mutex);
      shared.running.erase(index);
      shared.done.emplace(index, std::move(report));
    }
    shared.finished.notify_one();
  }
}

}  // namespace

Totals run_batch(const std::vector<Job>& jobs, const Settings& settings, int workers, std::FILE* messages,
                 int progress_fd) {
  Shared shared;
  std::vector<std::thread> threads;
  const size_t count = std::min(jobs.size(), static_cast<size_t>(std::max(workers, 1)));
  for (size_t i = 0; i < count; ++i) {
    threads.emplace_back(work, std::cref(jobs), std::cref(settings), std::ref(shared));
  }
  std::optional<ProgressLine> progress;
  if (progress_fd >= 0 && jobs.size() > 1) {
    progress.emplace(progress_fd);
  }
  const Clock::time_point start = Clock::now();
  Totals totals;
  size_t printed = 0;
  std::unique_lock<std::mutex> hold(shared.mutex);
  while (printed < jobs.size()) {
    shared.finished.wait_for(hold, kProgressPeriod, [&] { return shared.done.contains(printed); });
    // Each file's messages in the order given, as soon as those before it are out.
    for (auto at = shared.done.find(printed); at != shared.done.end(); at = shared.done.find(printed)) {
      const FileReport report = std::move(at->second);
      shared.done.erase(at);
      ++printed;
      if (!report.messages.empty()) {
        if (progress) {
          progress->erase();
        }
        std::fputs(report.messages.c_str(), messages);
        std::fflush(messages);
      }
      ++(report.outcome == Outcome::kConverted    ? totals.converted
         : report.outcome == Outcome::kPassedOver ? totals.passed_over
                                                  : totals.failed);
    }
    if (progress && printed < jobs.size() && Clock::now() - start >= kProgressDelay) {
      const size_t current = shared.running.empty() ? printed : *shared.running.begin();
      progress->show(printed, jobs.size(), totals.failed, jobs[current].input);
    }
  }
  hold.unlock();
  if (progress) {
    progress->erase();
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  return totals;
}

}  // namespace convrt::batch
