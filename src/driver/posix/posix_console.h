#ifndef CONVRT_DRIVER_POSIX_POSIX_CONSOLE_H_
#define CONVRT_DRIVER_POSIX_POSIX_CONSOLE_H_

#include <signal.h>

#include <cstddef>
#include <string>

#include "driver/console.h"
#include "files/system_calls.h"

namespace convrt::driver::posix {

/// The console on POSIX: standard output for the dialogue (line breaks CR LF
/// when it is not a terminal), and for answers either the line editor in raw
/// mode, when standard input is a terminal, or plain lines echoed after their
/// prompt, so that a piped run leaves the same transcript as a typed one.
class PosixConsole : public Console {
 public:
  /// The longest piped answer kept (a path of PATH_MAX bytes); a longer one is
  /// read to its end and gives a name too long to open. At a terminal the
  /// editor's cap of 255 characters holds.
  static constexpr size_t kPipedAnswerLimit = 4096;

  PosixConsole(int input_fd = 0, int output_fd = 1);
  void write(std::string_view text) override;
  void new_line() override;
  void note(std::string_view text) override;
  std::string read_line() override;
  [[nodiscard]] bool interactive() const override { return input_tty_ && output_tty_; }
  void discard_pending() override;
  void wait_key() override;

 private:
  std::string edit_line();
  std::string read_plain_line();
  /// The next byte of standard input, waiting at most `timeout_ms` (-1: as
  /// long as it takes); a negative value at the end, when none came in time,
  /// or when the wait was cut by a signal let through by `wait_mask` (with
  /// none: signals as they are).
  int read_byte(int timeout_ms, const sigset_t* wait_mask = nullptr);
  void show(int fd, std::string_view text) const;

  int input_fd_;
  int output_fd_;
  bool input_tty_;
  bool output_tty_;
  /// Where the editor draws: the output when it is the terminal, else the
  /// terminal on standard error, else nowhere.
  int display_fd_;
  std::string row_;  ///< What was written since the last line break.
  files::SystemCalls& calls_ = files::SystemCalls::real();
};

}  // namespace convrt::driver::posix

#endif  // CONVRT_DRIVER_POSIX_POSIX_CONSOLE_H_
