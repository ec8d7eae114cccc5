#ifndef CONVRT_DRIVER_POSIX_INTERRUPT_H_
#define CONVRT_DRIVER_POSIX_INTERRUPT_H_

namespace convrt::driver::posix {

/// SIGINT, SIGTERM and SIGHUP only raise a flag, which the console and file
/// layers test whenever a system call returns or is interrupted: a blocking
/// call then gives up, and the program stops between two whole steps. A second
/// signal ends the program at once. SIGPIPE and SIGXFSZ are ignored, so a
/// closed pipe and a file-size limit are write errors with a report line.
void install_interrupt_handlers();

/// Has one of the three signals arrived?
[[nodiscard]] bool interrupted();

/// Throws `Interrupted` when a signal has arrived.
void check_interrupted();

/// Ends the program by the signal that arrived, with its default action, so
/// that a shell sees the death by it; by SIGINT when none did (Ctrl-C typed
/// at a prompt).
[[noreturn]] void end_by_signal();

}  // namespace convrt::driver::posix

#endif  // CONVRT_DRIVER_POSIX_INTERRUPT_H_
