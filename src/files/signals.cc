#include "files/signals.h"

namespace convrt::files {

void on_stop_signals(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (const int number : kStopSignals) {
    sigaction(number, &action, nullptr);
  }
}

}  // namespace convrt::files
