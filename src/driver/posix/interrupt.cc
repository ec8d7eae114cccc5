/*
 * Keeps the number of the first stop signal in one flag that other code polls, so that work
 * unwinds by an exception outside the handler.
 */
#include "driver/posix/interrupt.h"

#include <csignal>
#include <cstdlib>

#include "driver/fatal_error.h"
#include "files/signals.h"

namespace convrt::driver::posix {

namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void on_signal(int number) {
  if (g_signal != 0) {
    std::signal(number, SIG_DFL);
    std::raise(number);
    return;
  }
  g_signal = number;
}

}  // namespace

void install_interrupt_handlers() {
  files::on_stop_signals(on_signal);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

bool interrupted() { return g_signal != 0; }

void check_interrupted() {
  if (g_signal != 0) {
    throw Interrupted{};
  }
}

void end_by_signal() {
  const int number = g_signal != 0 ? static_cast<int>(g_signal) : SIGINT;
  std::signal(number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, number);
  // A signal raised while blocked would only become pending, and control would go on to `_Exit`,
  // giving status 130 for SIGINT instead of a death by signal.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(number);
  std::_Exit(128 + number);  // not reached: the default action ends the program
}

}  // namespace convrt::driver::posix
