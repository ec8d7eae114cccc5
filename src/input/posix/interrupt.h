#ifndef CONVRT_INPUT_POSIX_INTERRUPT_H_
#define CONVRT_INPUT_POSIX_INTERRUPT_H_

namespace convrt {

/// SIGINT, SIGTERM and SIGHUP only raise a flag, which the console and file
/// layers test whenever a system call returns or is interrupted, so that the
/// program stops between two whole steps with every byte produced written. A
/// second signal ends the program at once, for a conversion stuck on a
/// blocked pipe.
void install_interrupt_handlers();

/// Throws `Interrupted` when a signal has arrived.
void check_interrupted();

}  // namespace convrt

#endif  // CONVRT_INPUT_POSIX_INTERRUPT_H_
