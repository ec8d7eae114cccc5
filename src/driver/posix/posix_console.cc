#include "driver/posix/posix_console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <vector>

#include "driver/fatal_error.h"
#include "driver/line_editor.h"
#include "driver/line_view.h"
#include "driver/posix/interrupt.h"

namespace convrt::driver::posix {

namespace {

/// How long a lone Esc waits for the rest of a sequence.
constexpr int kEscapeWaitMs = 50;

/// What `read_byte` returns instead of a byte.
constexpr int kEndOfInput = -1;
constexpr int kNoByteInTime = -2;
constexpr int kSignalled = -3;

/// Raw mode for the time of one answer or one key: no echo, no line
/// discipline, Ctrl-C as a byte. Restored on every way out, exceptions
/// included; signals end the read with `Interrupted`, which unwinds here.
/// Both changes take effect at once and keep what was typed ahead, so a
/// pasted pair of answers is read whole.
class RawMode {
 public:
  explicit RawMode(int fd) : fd_(fd) {
    if (::tcgetattr(fd, &saved_) != 0) {
      fd_ = -1;
      return;
    }
    enter();
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  ~RawMode() { leave(); }

  /// The mode it found, for a stop: the shell gets its terminal as it was.
  void leave() const {
    if (fd_ >= 0) {
      ::tcsetattr(fd_, TCSANOW, &saved_);
    }
  }
  /// Raw mode, at the start and again after a stop.
  void enter() const {
    if (fd_ < 0) {
      return;
    }
    struct termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd_, TCSANOW, &raw);
  }
  /// The byte that suspends the program in the mode it found (Ctrl-Z), or
  /// -1 for none.
  [[nodiscard]] int suspend_key() const {
    return fd_ >= 0 && saved_.c_cc[VSUSP] != _POSIX_VDISABLE ? saved_.c_cc[VSUSP] : -1;
  }

 private:
  int fd_;
  struct termios saved_ {};
};

size_t terminal_width(int fd) {
  struct winsize size {};
  if (fd >= 0 && ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return 80;
}

volatile std::sig_atomic_t g_stop_asked = 0;
volatile std::sig_atomic_t g_continued = 0;

extern "C" void on_prompt_signal(int number) {
  // A resize needs nothing noted: the wait it cuts short reads the width again.
  if (number == SIGTSTP) {
    g_stop_asked = 1;
  } else if (number == SIGCONT) {
    g_continued = 1;
  }
}

/// For the time of one answer, a change of the terminal's size (SIGWINCH),
/// a request to stop (SIGTSTP) and a continue after a stop (SIGCONT) cut
/// short the wait for a key, and nothing else: the signals are held outside
/// that wait, so none comes between a look at the state and the wait, and
/// no system call elsewhere sees them. A SIGTSTP the program was started
/// ignoring (no job control) stays ignored.
class PromptSignals {
 public:
  PromptSignals() {
    struct sigaction action {};
    action.sa_handler = on_prompt_signal;
    sigemptyset(&action.sa_mask);
    sigset_t held;
    sigemptyset(&held);
    for (size_t i = 0; i < kSignals.size(); ++i) {
      ::sigaction(kSignals[i], nullptr, &saved_actions_[i]);
      if (kSignals[i] == SIGTSTP && saved_actions_[i].sa_handler == SIG_IGN) {
        continue;
      }
      ::sigaction(kSignals[i], &action, nullptr);
      sigaddset(&held, kSignals[i]);
      stops_ = stops_ || kSignals[i] == SIGTSTP;
    }
    ::sigprocmask(SIG_BLOCK, &held, &saved_mask_);
    wait_mask_ = saved_mask_;
    for (const int number : kSignals) {
      sigdelset(&wait_mask_, number);
    }
    g_stop_asked = 0;
    g_continued = 0;
  }
  PromptSignals(const PromptSignals&) = delete;
  PromptSignals& operator=(const PromptSignals&) = delete;
  ~PromptSignals() {
    ::sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
    for (size_t i = 0; i < kSignals.size(); ++i) {
      ::sigaction(kSignals[i], &saved_actions_[i], nullptr);
    }
  }
  /// The signal mask to wait with.
  [[nodiscard]] const sigset_t* wait_mask() const { return &wait_mask_; }
  /// Whether the program may stop itself, as a shell with job control lets it.
  [[nodiscard]] bool can_stop() const { return stops_; }
  /// Whether a stop was asked for since the last look (a SIGTSTP).
  static bool stop_asked() { return take(g_stop_asked); }
  /// Whether the program was continued since the last look (a SIGCONT).
  static bool continued() { return take(g_continued); }

  /// Stops the program, as SIGTSTP does by default: the whole job when
  /// `job`, as Ctrl-Z does, else the program alone. Returns once continued.
  void stop(bool job) const {
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    struct sigaction ours {};
    ::sigaction(SIGTSTP, &by_default, &ours);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    ::kill(job ? 0 : ::getpid(), SIGTSTP);  // delivered before kill returns: here it stops
    ::sigprocmask(SIG_BLOCK, &stop, nullptr);
    ::sigaction(SIGTSTP, &ours, nullptr);
    g_stop_asked = 0;
    // The continue that ended this stop is held: taken here, it is not told
    // again as one of its own.
    sigset_t continued;
    sigemptyset(&continued);
    sigaddset(&continued, SIGCONT);
    const struct timespec at_once {};
    ::sigtimedwait(&continued, nullptr, &at_once);
    g_continued = 0;
  }

 private:
  static constexpr std::array<int, 3> kSignals = {SIGWINCH, SIGTSTP, SIGCONT};

  static bool take(volatile std::sig_atomic_t& flag) {
    const bool set = flag != 0;
    flag = 0;
    return set;
  }

  std::array<struct sigaction, kSignals.size()> saved_actions_{};
  sigset_t saved_mask_{};
  sigset_t wait_mask_{};
  bool stops_ = false;
};

}  // namespace

PosixConsole::PosixConsole(int input_fd, int output_fd)
    : input_fd_(input_fd),
      output_fd_(output_fd),
      input_tty_(::isatty(input_fd) == 1),
      output_tty_(::isatty(output_fd) == 1),
      display_fd_(output_tty_        ? output_fd
                  : ::isatty(2) == 1 ? 2
                                     : -1) {}

void PosixConsole::show(int fd, std::string_view text) const {
  while (fd >= 0 && !text.empty()) {
    const ssize_t n = calls_.write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR && !interrupted()) {
      continue;
    }
    if (n <= 0) {
      return;  // a console that cannot show text has no better place to say so
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void PosixConsole::write(std::string_view text) {
  show(output_fd_, text);
  const size_t break_at = text.find_last_of('\n');
  if (break_at == std::string_view::npos) {
    row_ += text;
  } else {
    row_ = text.substr(break_at + 1);
  }
}

void PosixConsole::new_line() { write(output_tty_ ? "\n" : "\r\n"); }

void PosixConsole::note(std::string_view text) { show(2, std::string(text) + (output_tty_ ? "\n" : "\r\n")); }

int PosixConsole::read_byte(int timeout_ms, const sigset_t* wait_mask) {
  if (wait_mask != nullptr) {
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(input_fd_, &ready);
    struct timespec timeout {
      timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1000000
    };
    const int n =
        ::pselect(input_fd_ + 1, &ready, nullptr, nullptr, timeout_ms >= 0 ? &timeout : nullptr, wait_mask);
    if (n == 0) {
      return kNoByteInTime;
    }
    if (n < 0 && errno == EINTR) {
      check_interrupted();
      return kSignalled;
    }
  } else if (timeout_ms >= 0) {
    struct pollfd ready {
      input_fd_, POLLIN, 0
    };
    const int n = calls_.poll(&ready, 1, timeout_ms);
    if (n == 0) {
      return kNoByteInTime;
    }
    check_interrupted();
  }
  // A byte at a time, never more: the log may follow the answers on the same
  // standard input, and what was typed ahead stays the terminal's.
  for (;;) {
    unsigned char byte = 0;
    const ssize_t n = calls_.read(input_fd_, &byte, 1);
    if (n > 0) {
      return byte;
    }
    if (n == 0) {
      return kEndOfInput;
    }
    if (errno == EINTR) {
      check_interrupted();
    } else if (errno == EAGAIN) {
      struct pollfd ready {
        input_fd_, POLLIN, 0
      };
      calls_.poll(&ready, 1, -1);
    } else {
      throw FatalError{message::kPathFileAccessError, Operation::kConsole, errno};
    }
  }
}

std::string PosixConsole::read_plain_line() {
  std::string line;
  bool any = false;
  for (;;) {
    const int byte = read_byte(-1);
    if (byte == kEndOfInput) {
      if (!any) {
        throw FatalError{message::kInputPastEnd, Operation::kConsole, 0};
      }
      break;  // a last line without a line break still counts
    }
    any = true;
    if (byte == '\n') {
      break;
    }
    // Past the limit, the rest of the line is read and dropped: the name is
    // then too long to open, whatever it was.
    if (line.size() <= kPipedAnswerLimit) {
      line += static_cast<char>(byte);
    }
  }
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  write(line);
  new_line();
  return line;
}

std::string PosixConsole::edit_line() {
  const RawMode raw(input_fd_);
  const PromptSignals signals;
  LineEditor editor;
  KeyDecoder decoder;
  std::vector<Key> keys;
  LineView view(display_fd_ == output_fd_ ? row_ : std::string_view(), terminal_width(display_fd_));
  // The width is read again for every draw: a terminal resized while the
  // program was in the background sent it no signal.
  const auto draw = [&] {
    view.resize(terminal_width(display_fd_));
    show(display_fd_, view.draw(editor));
  };
  // Continued after a stop, whoever stopped it: the shell had the terminal
  // meanwhile, so its mode is set again and the prompt and answer drawn
  // anew on the row the cursor is on.
  const auto resume = [&] {
    raw.enter();
    view.restart();
    draw();
  };
  // A stop asked for (Ctrl-Z, or SIGTSTP): the answer is left drawn whole,
  // the cursor after it, and the terminal as the program found it.
  const auto suspend = [&](bool job) {
    LineEditor at_end = editor;
    at_end.apply({Key::kEnd, {}});
    view.resize(terminal_width(display_fd_));
    show(display_fd_, view.draw(at_end) + "\r\n");
    raw.leave();
    signals.stop(job);
    resume();
  };
  for (;;) {
    const int byte = read_byte(decoder.pending() ? kEscapeWaitMs : -1, signals.wait_mask());
    keys.clear();
    if (byte == kSignalled) {
      if (PromptSignals::stop_asked()) {
        suspend(false);
      } else if (PromptSignals::continued()) {
        resume();
      } else if (terminal_width(display_fd_) != view.width()) {
        draw();
      }
      continue;
    }
    if (byte >= 0 && byte == raw.suspend_key() && !decoder.pending()) {
      if (signals.can_stop()) {
        suspend(true);
      } else {
        show(display_fd_, "\a");  // no job control to stop in
      }
      continue;
    }
    if (byte == kNoByteInTime) {
      decoder.pause(keys);
    } else if (byte == kEndOfInput) {
      throw FatalError{message::kInputPastEnd, Operation::kConsole, 0};
    } else {
      decoder.feed(static_cast<uint8_t>(byte), keys);
    }
    for (const Key& key : keys) {
      switch (editor.apply(key)) {
        case LineEditor::Outcome::kEditing:
          draw();
          break;
        case LineEditor::Outcome::kRefused:
          show(display_fd_, "\a");
          break;
        case LineEditor::Outcome::kBreak:
          throw Interrupted{};
        case LineEditor::Outcome::kDone: {
          editor.apply({Key::kEnd, {}});
          draw();
          const std::string text = editor.text();
          if (display_fd_ == output_fd_) {
            row_ += text;
          } else {
            show(display_fd_, "\n");
            write(text);
          }
          new_line();
          return text;
        }
      }
    }
  }
}

std::string PosixConsole::read_line() { return input_tty_ ? edit_line() : read_plain_line(); }

void PosixConsole::discard_pending() {
  if (input_tty_) {
    ::tcflush(input_fd_, TCIFLUSH);
  }
}

void PosixConsole::wait_key() {
  if (!input_tty_) {
    return;
  }
  const RawMode raw(input_fd_);
  try {
    if (read_byte(-1) == 0x1B) {
      while (read_byte(kEscapeWaitMs) >= 0) {
        // the rest of the key's sequence
      }
    }
  } catch (const Interrupted&) {
    // already on the way out
  } catch (const FatalError&) {
  }
}

}  // namespace convrt::driver::posix
