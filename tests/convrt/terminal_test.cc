// The program at a terminal: the real binary on a pseudo-terminal, typed at
// key by key.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/convert_log.h"
#include "support/fixtures.h"
#include "support/program_runner.h"
#include "support/screen.h"

namespace convrt {
namespace {

using testing::convert_log;

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

/// The program started on a new pseudo-terminal of 80 columns.
class Terminal {
 public:
  Terminal(const std::string& folder, const std::string& shell_command = "")
      : through_shell_(!shell_command.empty()) {
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(folder.c_str()) != 0) {
        _exit(125);
      }
      if (shell_command.empty()) {
        execl(CONVRT_BINARY, CONVRT_BINARY, static_cast<char*>(nullptr));
      } else {
        execl("/bin/sh", "sh", "-c", shell_command.c_str(), static_cast<char*>(nullptr));
      }
      _exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }
  Terminal(const Terminal&) = delete;
  [[nodiscard]] pid_t pid() const { return pid_; }
  /// The terminal's line discipline flags, read through the master side.
  [[nodiscard]] tcflag_t local_flags() const {
    struct termios mode {};
    tcgetattr(master_, &mode);
    return mode.c_lflag;
  }
  Terminal& operator=(const Terminal&) = delete;

  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  /// Reads the screen until one of its rows shows `text` (without the
  /// blanks at its end).
  bool wait_for_row(const std::string& text) {
    return wait_until([&] {
      const std::vector<std::string> rows = view.rows();
      return std::find(rows.begin(), rows.end(), text) != rows.end();
    });
  }
  /// Reads the screen's bytes until `text` has appeared.
  bool wait_for(const std::string& text) {
    return wait_until([&] { return shows(text); });
  }
  [[nodiscard]] bool shows(const std::string& text) const { return screen.find(text) != std::string::npos; }
  /// Waits until the converter is asleep, waiting for a key: from there it
  /// cannot end on its own, and what is typed reaches it in raw mode.
  bool wait_until_waiting_for_a_key() {
    return wait_until([&] {
             if (ended()) {
               return true;  // and never waits
             }
             const std::vector<int> converters =
                 through_shell_ ? testing::children_named(pid_, "convrt") : std::vector<int>{pid_};
             return converters.size() == 1 &&
                    testing::blocked_in(converters[0],
                                        {SYS_poll, SYS_ppoll, SYS_select, SYS_pselect6, SYS_read});
           }) &&
           pid_ > 0;
  }
  /// Waits until `prompt` is shown and the converter waits for the answer.
  bool wait_for_prompt(const std::string& prompt) {
    return wait_for(prompt) && wait_until_waiting_for_a_key();
  }
  /// Types `key` again and again until `done` holds: a program rightly
  /// discards what was typed before it asked for a key, so one press may be
  /// lost.
  bool press_until(const std::string& key, const std::function<bool()>& done) {
    return testing::eventually([&] {
      if (done()) {
        return true;
      }
      (void)!write(master_, key.data(), key.size());  // fails once the terminal has closed
      read_some(100);
      return false;
    });
  }
  /// Types `key` until the program ends; its exit status.
  int press_until_ended(const std::string& key) {
    press_until(key, [&] { return ended(); });
    return exit_status();
  }
  /// Waits until the program has ended; its exit status, or -1 if it never
  /// does.
  int exit_status() {
    if (!wait_until([&] { return ended(); })) {
      return -1;
    }
    // Everything it wrote is on the terminal now: read it to the end.
    while (read_some(static_cast<int>(std::chrono::milliseconds(testing::kPatience).count()))) {
    }
    return status_;
  }

  std::string screen;            ///< Every byte the terminal got.
  testing::Screen view{24, 80};  ///< What it shows.

 private:
  bool read_some(int ms) {
    struct pollfd ready {
      master_, POLLIN, 0
    };
    if (poll(&ready, 1, ms) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    screen.append(buffer, static_cast<size_t>(n));
    view.feed(std::string_view(buffer, static_cast<size_t>(n)));
    return true;
  }

 public:
  /// Reads the screen while it waits for `state`.
  bool wait_until(const std::function<bool()>& state) {
    return testing::eventually([&] {
      read_some(10);
      return state();
    });
  }

 private:
  bool ended() {
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return pid_ < 0;
  }

  bool through_shell_;
  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
};

const char kLeft[] = "\x1b[D";
const char kRight[] = "\x1b[C";
const char kHome[] = "\x1b[H";
const char kEnd[] = "\x1bOF";
const char kDelete[] = "\x1b[3~";
const char kInsert[] = "\x1b[2~";

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override { write_file(dir / "in.gym", testing::hex("0128F0 00 012800")); }
  TempFolder dir;
};

TEST_F(TerminalTest, EditingKeysShapeTheNames) {
  Terminal terminal(dir.path());
  ASSERT_TRUE(terminal.wait_for_prompt("infile ? "));
  terminal.type("junk");
  ASSERT_TRUE(terminal.wait_for_row("infile ? junk"));
  terminal.type("\x1b");  // Esc alone erases the line
  ASSERT_TRUE(terminal.wait_for_row("infile ?"));
  terminal.type(std::string("XXin.gxmm\x7f") + kHome + kDelete + kDelete + kEnd + kLeft + kLeft + kDelete +
                "y" + kRight + kRight + "\r");
  ASSERT_TRUE(terminal.wait_for_prompt("outfile ? "));
  terminal.type(std::string("ouX.bin") + kHome + kRight + kRight + kInsert + "t" + "\r");
  EXPECT_EQ(terminal.exit_status(), 0) << terminal.screen;
  EXPECT_NE(terminal.screen.find("Opening files...\r\nConverting...\r\n\r\n"), std::string::npos);
  EXPECT_EQ(terminal.screen.find("Hit any key"), std::string::npos);
  EXPECT_EQ(read_file(dir / "out.bin"), convert_log(read_file(dir / "in.gym")));
}

TEST_F(TerminalTest, PastedAnswersAreReadWhole) {
  Terminal terminal(dir.path());
  ASSERT_TRUE(terminal.wait_for_prompt("infile ? "));
  terminal.type("in.gym\rout.bin\r");  // both in one write, as a paste sends them
  EXPECT_EQ(terminal.exit_status(), 0) << terminal.screen;
  EXPECT_EQ(read_file(dir / "out.bin"), convert_log(read_file(dir / "in.gym")));
}

TEST_F(TerminalTest, LongAnswersAreRefusedWithABeepAndFailuresWaitForAKey) {
  Terminal terminal(dir.path());
  ASSERT_TRUE(terminal.wait_for_prompt("infile ? "));
  terminal.type(std::string(300, 'a') + "\r");
  ASSERT_TRUE(terminal.wait_for_prompt("outfile ? "));
  terminal.type("out.bin\r");
  ASSERT_TRUE(terminal.wait_for("Hit any key to return to system"));
  EXPECT_NE(terminal.screen.find("\r\nFile not found in module CONVRT   at address 0002:0002\r\n"),
            std::string::npos);
  size_t beeps = 0;
  for (const char ch : terminal.screen) beeps += ch == '\a' ? 1 : 0;
  EXPECT_EQ(beeps, 45U);
  ASSERT_TRUE(terminal.wait_until_waiting_for_a_key());
  EXPECT_EQ(terminal.press_until_ended("q"), 1);
}

TEST_F(TerminalTest, CtrlCAtAPromptBreaksAndRestoresTheTerminal) {
  Terminal terminal(dir.path(), std::string(CONVRT_BINARY) + "; echo status=$?; stty -a");
  ASSERT_TRUE(terminal.wait_for_prompt("infile ? "));
  terminal.type("in.g\x03");
  ASSERT_TRUE(terminal.wait_for("*Break*"));
  ASSERT_TRUE(terminal.wait_for("Hit any key to return to system"));
  // A key that sends a sequence counts as one key.
  ASSERT_TRUE(terminal.press_until("\x1b[A", [&] { return terminal.shows("status="); }));
  ASSERT_TRUE(terminal.wait_for("icanon"));
  EXPECT_EQ(terminal.exit_status(), 0);
  EXPECT_TRUE(terminal.shows("status=130")) << terminal.screen;
  EXPECT_EQ(terminal.screen.find("-icanon"), std::string::npos) << terminal.screen;
  EXPECT_EQ(terminal.screen.find("-echo "), std::string::npos);
  EXPECT_EQ(terminal.screen.find("-isig"), std::string::npos);
  EXPECT_NE(terminal.screen.find("\r\n*Break*\r\n"), std::string::npos) << terminal.screen;
}

TEST_F(TerminalTest, TerminateAtAPromptRestoresTheTerminal) {
  Terminal terminal(dir.path());
  ASSERT_TRUE(terminal.wait_for_prompt("infile ? "));
  terminal.type("in.g");
  ASSERT_TRUE(terminal.wait_for_row("infile ? in.g"));  // drawn by the editor
  ASSERT_TRUE(terminal.wait_until_waiting_for_a_key());
  EXPECT_EQ(terminal.local_flags() & ICANON, 0U);  // raw while the answer is edited
  kill(terminal.pid(), SIGTERM);
  ASSERT_TRUE(terminal.wait_for("*Break*"));
  ASSERT_TRUE(terminal.wait_for("Hit any key to return to system"));
  EXPECT_EQ(terminal.press_until_ended("x"), 128 + SIGTERM);
  EXPECT_EQ(terminal.local_flags() & (ICANON | ECHO | ISIG), static_cast<tcflag_t>(ICANON | ECHO | ISIG));
}

/// The converter's process under the shell that `terminal` runs, or 0.
int converter_of(const Terminal& terminal) {
  const std::vector<int> converters = testing::children_named(terminal.pid(), "convrt");
  return converters.size() == 1 ? converters[0] : 0;
}

/// Whether the converter under the shell is stopped: not running, not gone.
bool converter_stopped(const Terminal& terminal) {
  for (const int pid : testing::children_named(terminal.pid(), "convrt")) {
    if (testing::process_state(pid) == 'T') {
      return true;
    }
  }
  return false;
}

/// A shell with job control on the terminal, and the converter started there.
constexpr const char* kJobShell = "PS1='$ ' exec bash --norc --noprofile -i";

TEST_F(TerminalTest, AStopAtAPromptAndFgEditOn) {
  // Ctrl-Z stops the job; SIGTSTP and SIGSTOP from outside stop the
  // converter. After fg the answer is drawn anew below the shell's lines and
  // edited in the editor's own mode again: Backspace and an arrow are the
  // editor's, not the terminal's.
  write_file(dir / "a.gym", testing::hex("0128F0 00 012800"));
  for (const int number : {0, SIGTSTP, SIGSTOP}) {
    Terminal terminal(dir.path(), kJobShell);
    ASSERT_TRUE(terminal.wait_for("$ "));
    terminal.type(std::string(CONVRT_BINARY) + "\r");
    ASSERT_TRUE(terminal.wait_for_prompt("infile ? "));
    terminal.type("a.gx");
    ASSERT_TRUE(terminal.wait_for_row("infile ? a.gx"));
    ASSERT_TRUE(terminal.wait_until_waiting_for_a_key());
    if (number == 0) {
      terminal.type("\x1a");  // Ctrl-Z
    } else {
      kill(converter_of(terminal), number);
    }
    ASSERT_TRUE(terminal.wait_for("Stopped")) << number << terminal.screen;
    EXPECT_TRUE(converter_stopped(terminal)) << number;
    const size_t before = terminal.screen.size();
    terminal.type("fg\r");
    ASSERT_TRUE(terminal.wait_until_waiting_for_a_key());
    ASSERT_TRUE(terminal.wait_until([&] { return (terminal.local_flags() & (ICANON | ECHO)) == 0; }))
        << number;
    ASSERT_TRUE(terminal.wait_for_row("infile ? a.gx")) << number << terminal.screen;
    EXPECT_NE(terminal.screen.find("infile ? a.gx", before), std::string::npos) << number << terminal.screen;
    terminal.type(std::string("\x7f") + "m" + kLeft + "y\r");
    ASSERT_TRUE(terminal.wait_for_prompt("outfile ? ")) << number << terminal.screen;
    terminal.type("b.bin\r");
    ASSERT_TRUE(terminal.wait_until([&] { return converter_of(terminal) == 0; }));
    terminal.type("exit\r");
    EXPECT_EQ(terminal.exit_status(), 0) << terminal.screen;
    EXPECT_EQ(read_file(dir / "b.bin"), convert_log(read_file(dir / "a.gym"))) << number << terminal.screen;
    unlink((dir / "b.bin").c_str());
  }
}

}  // namespace
}  // namespace convrt
