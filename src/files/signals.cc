#include "files/signals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <span>

#include "files/file_error.h"
#include "files/system_calls.h"

namespace convrt::files {

namespace {

// The only state a handler may reach: the names to remove, in fixed slots so
// that no memory is freed under a handler, and the holds. Lock-free atomics
// are safe both in a handler and between threads.
enum SlotState : int { kFree, kFilling, kWatched };

struct Slot {
  std::atomic<int> state{kFree};
  std::array<char, PATH_MAX> path{};
};

constexpr size_t kMostNames = kMostWatchedNames;
std::array<Slot, kMostNames> g_names;
std::atomic<int> g_holds{0};
std::atomic<int> g_pending{0};  ///< The signal that came during a hold.
thread_local int t_depth = 0;   ///< The holds of this thread, one within another.
static_assert(std::atomic<int>::is_always_lock_free);

/// Sets `handler` for `numbers`, each blocking all of them while it runs;
/// with `keep_ignored`, not for those ignored now.
void set_handler(std::span<const int> numbers, void (*handler)(int), int flags, bool keep_ignored) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  for (const int number : numbers) {
    sigaddset(&action.sa_mask, number);
  }
  for (const int number : numbers) {
    struct sigaction before {};
    if (!keep_ignored || (::sigaction(number, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)) {
      ::sigaction(number, &action, nullptr);
    }
  }
}

[[noreturn]] void end_by(int number) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(number, &fallback, nullptr);
  sigset_t just_it;
  sigemptyset(&just_it);
  sigaddset(&just_it, number);
  ::raise(number);  // taken at once, or as soon as the handler it came through returns
  ::pthread_sigmask(SIG_UNBLOCK, &just_it, nullptr);
  ::_exit(128 + number);  // not reached unless the signal could not end the program
}

extern "C" void remove_names_and_end(int number) {
  // Stored first, so that a hold ending in another thread meanwhile sees it.
  g_pending.store(number);
  if (g_holds.load() > 0) {
    return;
  }
  for (Slot& slot : g_names) {
    if (slot.state.load(std::memory_order_acquire) == kWatched) {
      unlink_at_signal(slot.path.data());
    }
  }
  end_by(number);
}

}  // namespace

void install_signal_cleanup() {
  // Restarted: a held signal returns to what it interrupted.
  set_handler(kEndingSignals, remove_names_and_end, SA_RESTART, true);
  std::signal(SIGXFSZ, SIG_IGN);
}

void RemovedAtSignal::watch(const std::string& path) {
  forget();
  if (path.size() >= PATH_MAX) {
    throw FileError(FileOperation::kOpen, path, ENAMETOOLONG);
  }
  for (size_t i = 0; i < g_names.size(); ++i) {
    Slot& slot = g_names[i];
    int expected = kFree;
    if (slot.state.compare_exchange_strong(expected, kFilling)) {
      std::memcpy(slot.path.data(), path.c_str(), path.size() + 1);
      slot.state.store(kWatched, std::memory_order_release);
      slot_ = static_cast<int>(i);
      return;
    }
  }
  throw FileError(FileOperation::kOpen, path, EMFILE, "too many results in the making at once");
}

void RemovedAtSignal::forget() {
  if (slot_ >= 0) {
    g_names[static_cast<size_t>(slot_)].state.store(kFree);
    slot_ = -1;
  }
}

HeldSignals::HeldSignals() {
  if (t_depth++ > 0) {
    g_holds.fetch_add(1);
    return;  // within a hold of this thread's: nothing came between
  }
  // Taken, then the signal looked at; the handler notes the signal, then
  // looks at the holds. So either the handler sees this hold and leaves the
  // end to the last hold, or this sees the signal: then the names may
  // already be swept, and nothing more may be made.
  g_holds.fetch_add(1);
  const int number = g_pending.load();
  if (number == 0) {
    return;
  }
  --t_depth;
  if (g_holds.fetch_sub(1) == 1) {
    remove_names_and_end(number);
  }
  for (;;) {
    ::pause();  // the program ends in the thread that has the signal, or with the last hold
  }
}

HeldSignals::~HeldSignals() {
  --t_depth;
  if (g_holds.fetch_sub(1) == 1) {
    const int number = g_pending.exchange(0);
    if (number != 0) {
      remove_names_and_end(number);
    }
  }
}

void on_stop_signals(void (*handler)(int)) { set_handler(kStopSignals, handler, 0, false); }

}  // namespace convrt::files
