#ifndef CONVRT_FILES_SIGNALS_H_
#define CONVRT_FILES_SIGNALS_H_

#include <array>
#include <csignal>
#include <cstddef>
#include <string>

namespace convrt::files {

/// The signals by which a user stops a program: Ctrl-C, kill, a closed
/// terminal.
inline constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

/// Runs `handler` at each stop signal, without SA_RESTART, so that a blocked
/// system call returns (EINTR) when one arrives.
void on_stop_signals(void (*handler)(int));

/// The signals that end a program by default and may be caught, sent to
/// stop it or coming from a closed pipe, a limit or an abort. Faults
/// (SIGSEGV, say) and the profilers' signals are not among them.
inline constexpr std::array<int, 10> kEndingSignals = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,
                                                       SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGABRT};

/// Makes each ending signal first remove every name a `RemovedAtSignal`
/// watches, then end the program by that same signal. A signal the program
/// was started ignoring stays ignored (`nohup`, a script's background job).
/// SIGXFSZ is ignored, so that a file-size limit is a write error.
void install_signal_cleanup();

/// How many names may be watched at once: one for each result in the making
/// or made and not yet in place, where the file system cannot make files
/// with no name. (What is not used of their room is never touched.)
inline constexpr size_t kMostWatchedNames = 256;

/// A file name that those signals remove, from `watch` until destruction or
/// `forget`. Any number of threads may watch names at once.
class RemovedAtSignal {
 public:
  RemovedAtSignal() = default;
  ~RemovedAtSignal() { forget(); }
  RemovedAtSignal(const RemovedAtSignal&) = delete;
  RemovedAtSignal& operator=(const RemovedAtSignal&) = delete;

  /// Throws `FileError` when too many names are watched at once.
  void watch(const std::string& path);
  void forget();

 private:
  int slot_ = -1;
};

/// While one is alive in any thread, the ending signals wait: the last one to end
/// lets the first that came take effect. For the few steps that must not be
/// cut off halfway, such as rewriting a file in place, and for making a file
/// and watching its name: a hold begun once such a signal came (the names
/// may be swept already) never returns, its thread waiting for the end.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
};

}  // namespace convrt::files

#endif  // CONVRT_FILES_SIGNALS_H_
