#ifndef CONVRT_DRIVER_CONSOLE_H_
#define CONVRT_DRIVER_CONSOLE_H_

#include <string>
#include <string_view>

namespace convrt::driver {

/// What the driver needs of the text console.
struct Console {
  virtual ~Console() = default;
  /// Shows text without a line break.
  virtual void write(std::string_view text) = 0;
  /// Ends the line.
  virtual void new_line() = 0;
  /// Reads one answer of at most 255 characters, shown after the text already
  /// written and ended with a line break. Throws `FatalError` when the input
  /// ends first and `Interrupted` on Ctrl-C.
  virtual std::string read_line() = 0;
  /// Are both standard input and standard output the console?
  [[nodiscard]] virtual bool interactive() const = 0;
  /// Drops keystrokes typed ahead (only on a terminal).
  virtual void discard_pending() = 0;
  /// Waits for one key without showing it.
  virtual void wait_key() = 0;
  /// Writes one line on standard error, apart from the transcript, ended as
  /// the transcript's lines end.
  virtual void note(std::string_view text) = 0;

  void line(std::string_view text) {
    write(text);
    new_line();
  }
};

}  // namespace convrt::driver

#endif  // CONVRT_DRIVER_CONSOLE_H_
