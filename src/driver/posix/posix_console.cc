#include "driver/posix/posix_console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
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
    struct termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &raw);
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  ~RawMode() {
    if (fd_ >= 0) {
      ::tcsetattr(fd_, TCSANOW, &saved_);
    }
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

extern "C" void on_resize(int /*number*/) {
  // Nothing to note: the wait it cuts short reads the width again.
}

/// For the time of one answer, a change of the terminal's size (SIGWINCH)
/// cuts short the wait for a key, and nothing else: the signal is held
/// outside that wait, so none comes between a look at the width and the
/// wait, and no system call elsewhere sees it.
class ResizeWatch {
 public:
  ResizeWatch() {
    struct sigaction action {};
    action.sa_handler = on_resize;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGWINCH, &action, &saved_action_);
    sigset_t resize;
    sigemptyset(&resize);
    sigaddset(&resize, SIGWINCH);
    ::sigprocmask(SIG_BLOCK, &resize, &saved_mask_);
    wait_mask_ = saved_mask_;
    sigdelset(&wait_mask_, SIGWINCH);
  }
  ResizeWatch(const ResizeWatch&) = delete;
  ResizeWatch& operator=(const ResizeWatch&) = delete;
  ~ResizeWatch() {
    ::sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
    ::sigaction(SIGWINCH, &saved_action_, nullptr);
  }
  /// The signal mask to wait with.
  [[nodiscard]] const sigset_t* wait_mask() const { return &wait_mask_; }

 private:
  struct sigaction saved_action_ {};
  sigset_t saved_mask_{};
  sigset_t wait_mask_{};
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
  const ResizeWatch resizes;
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
  for (;;) {
    const int byte = read_byte(decoder.pending() ? kEscapeWaitMs : -1, resizes.wait_mask());
    keys.clear();
    if (byte == kSignalled) {
      if (terminal_width(display_fd_) != view.width()) {
        draw();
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
