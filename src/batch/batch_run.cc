#include "batch/batch_run.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "batch/progress.h"
#include "batch/sample_budget.h"
#include "files/folders.h"
#include "files/signals.h"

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

/// The outputs a worker holds ready before it makes them durable and puts
/// them in place together (`place_outputs`), and their bytes: enough that
/// one sync serves many small files, few enough that outputs show soon and
/// all workers together hold a few hundred descriptors at most, and no more
/// temporary names than can be watched (where the file system makes no
/// files without a name, each result has one from its making until it is in
/// place).
constexpr size_t kReadyDescriptors = 256;
constexpr size_t kMostReady = 32;
constexpr uint64_t kMostReadyBytes = uint64_t{16} << 20;
/// How long an output may wait ready while the worker converts others.
constexpr auto kMostReadyTime = std::chrono::milliseconds(200);

/// How many outputs each of `workers` may hold ready, with one in the making.
constexpr size_t most_ready(size_t workers) {
  const size_t room = std::min(kReadyDescriptors, files::kMostWatchedNames) / workers;
  return std::clamp<size_t>(room - 1, 1, kMostReady);
}
static_assert(kMostJobs * (most_ready(kMostJobs) + 1) <= files::kMostWatchedNames);

/// The most files a worker takes at once.
constexpr size_t kMostRun = 256;

/// The files a worker takes from `from` on: those of one output folder, up to
/// a share of what is left. Workers making files in one folder wait for each
/// other in the kernel, which holds the folder for each name it adds.
size_t run_end(const std::vector<Job>& jobs, size_t from, size_t workers) {
  const size_t most = std::clamp<size_t>((jobs.size() - from) / (2 * workers), 1, kMostRun);
  const std::string folder = files::parent_folder(jobs[from].output);
  size_t end = from + 1;
  while (end < jobs.size() && end - from < most && files::parent_folder(jobs[end].output) == folder) {
    ++end;
  }
  return end;
}

void work(const std::vector<Job>& jobs, const Settings& settings, size_t workers, size_t most_ready,
          Shared& shared) {
  WorkerMemory memory;
  std::vector<std::pair<size_t, FileReport>> held;
  uint64_t held_bytes = 0;
  Clock::time_point held_since;
  // One lock and one wake-up for a batch of files, not for each.
  const auto hand_over = [&] {
    place_outputs(jobs, held);
    {
      const std::lock_guard<std::mutex> hold(shared.mutex);
      for (auto& [index, report] : held) {
        shared.running.erase(index);
        shared.done.emplace(index, std::move(report));
      }
    }
    held.clear();
    held_bytes = 0;
    shared.finished.notify_one();
  };
  size_t index = 0;
  size_t end = 0;
  for (;; ++index) {
    if (index == end) {
      const std::lock_guard<std::mutex> hold(shared.mutex);
      if (shared.next == jobs.size()) {
        break;
      }
      index = shared.next;
      end = run_end(jobs, index, workers);
      shared.next = end;
      for (size_t i = index; i < end; ++i) {
        shared.running.insert(i);
      }
    }
    // What is ready goes out before a file that may keep the worker waiting
    // (a pipe, a terminal) or after a while: outputs show as they would one
    // by one, only later by a fraction of a second.
    if (!held.empty() && (!jobs[index].regular || Clock::now() - held_since >= kMostReadyTime)) {
      hand_over();
    }
    FileReport report;
    {
      SampleBudget::Share share(shared.samples, index);
      report = convert_file(jobs[index], settings, memory, &share);
    }
    if (held.empty()) {
      held_since = Clock::now();
    }
    held_bytes += report.bytes_out;
    held.emplace_back(index, std::move(report));
    if (held.size() >= most_ready || held_bytes >= kMostReadyBytes) {
      hand_over();
    }
  }
  if (!held.empty()) {
    hand_over();
  }
}

}  // namespace

Totals run_batch(const std::vector<Job>& jobs, const Settings& settings, int workers, std::FILE* messages,
                 int progress_fd) {
  Shared shared;
  std::vector<std::thread> threads;
  const size_t count = std::min(jobs.size(), static_cast<size_t>(std::max(workers, 1)));
  for (size_t i = 0; i < count; ++i) {
    threads.emplace_back(work, std::cref(jobs), std::cref(settings), count, most_ready(count),
                         std::ref(shared));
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
