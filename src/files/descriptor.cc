/*
 * Waits out slow opens and descriptors not yet ready, through `SystemCalls`.
 */
#include "files/descriptor.h"

#include <cerrno>

namespace convrt::files {

int open_waiting(SystemCalls& calls, const std::string& name, int flags, const Interruption& interruption) {
  for (;;) {
    const int fd = calls.open(name.c_str(), flags | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EINTR) {
      return fd;
    }
    // Returns if nothing has arrived, so an unrelated signal just repeats the open.
    interruption.check();
  }
}

void wait_ready(SystemCalls& calls, int fd, short events) {
  struct pollfd ready {
    fd, events, 0
  };
  calls.poll(&ready, 1, -1);
}

}  // namespace convrt::files
