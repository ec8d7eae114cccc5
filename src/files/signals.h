#ifndef CONVRT_FILES_SIGNALS_H_
#define CONVRT_FILES_SIGNALS_H_

#include <array>
#include <csignal>

namespace convrt::files {

/// The signals by which a user stops a program: Ctrl-C, kill, a closed
/// terminal.
inline constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

/// Runs `handler` at each stop signal, without SA_RESTART, so that a blocked
/// system call returns (EINTR) when one arrives.
void on_stop_signals(void (*handler)(int));

}  // namespace convrt::files

#endif  // CONVRT_FILES_SIGNALS_H_
