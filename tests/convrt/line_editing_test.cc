// Editing an answer at a terminal: the real binary on a pseudo-terminal, its
// output kept by a model of xterm's screen, which each test waits on.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/convert_log.h"
#include "support/fixtures.h"
#include "support/program_runner.h"
#include "support/scoped_locale.h"
#include "support/screen.h"

extern char** environ;

namespace convrt {
namespace {

using testing::convert_log;
using testing::read_file;
using testing::Screen;
using testing::TempFolder;
using testing::write_file;

constexpr size_t kRows = 24;

/// The converter on a new pseudo-terminal, with LANG set to `lang` (and no
/// other locale variable), seen through a `Screen`.
class Session {
 public:
  Session(const std::string& folder, size_t columns, const std::string& lang) : screen(kRows, columns) {
    std::vector<std::string> variables{"LANG=" + lang};
    for (char** v = environ; *v != nullptr; ++v) {
      if (std::strncmp(*v, "LANG=", 5) != 0 && std::strncmp(*v, "LC_", 3) != 0) variables.emplace_back(*v);
    }
    std::vector<char*> env;
    for (std::string& v : variables) env.push_back(v.data());
    env.push_back(nullptr);
    struct winsize size {};
    size.ws_row = kRows;
    size.ws_col = static_cast<unsigned short>(columns);
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
    // Packet mode, from before the program starts, tells when it turns flow
    // control off, as it does for raw mode: the moment typing stops echoing.
    int on = 1;
    ioctl(master_, TIOCPKT, &on);
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      if (login_tty(slave) != 0 || chdir(folder.c_str()) != 0) _exit(125);
      char* const argv[] = {const_cast<char*>(CONVRT_BINARY), nullptr};
      execve(CONVRT_BINARY, argv, env.data());
      _exit(127);
    }
    close(slave);
  }
  ~Session() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  /// Waits until the program has put the terminal in raw mode for the
  /// `answer`th time (from 1), so that nothing typed is echoed.
  bool wait_for_raw_mode(int answer) {
    return wait_until([&] { return raw_modes_ >= answer; });
  }

  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  /// Reads what the program shows until the screen holds `rows` with the
  /// cursor at `row` and `column`. The time limit only ends a failing test.
  bool wait_for(const std::vector<std::string>& rows, size_t row, size_t column) {
    return wait_until([&] {
      return screen.rows() == rows && screen.cursor_row() == row && screen.cursor_column() == column;
    });
  }

  /// The terminal's width changes, as a window's does: the program gets
  /// SIGWINCH. Call it when the program is waiting for a key, all it drew
  /// read, so that the screen applies the change where the terminal did.
  void resize(size_t columns) {
    struct winsize size {};
    size.ws_row = kRows;
    size.ws_col = static_cast<unsigned short>(columns);
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
    screen.resize(columns);
  }

  /// Reads to the end of the program's output; its exit status.
  int exit_status() {
    if (!wait_until([&] { return ended_; })) {
      return -1;
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  /// What the screen shows, for a failure's message.
  [[nodiscard]] std::string shown() const {
    std::string text = "cursor at " + std::to_string(screen.cursor_row()) + ":" +
                       std::to_string(screen.cursor_column()) + ", rows:\n";
    for (const std::string& row : screen.rows()) text += "|" + row + "|\n";
    return text;
  }

  Screen screen;

 private:
  /// Feeds the screen until `done`, the output's end, or `kPatience`; is it
  /// done?
  bool wait_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
    while (!done()) {
      if (ended_ || std::chrono::steady_clock::now() > deadline) return false;
      struct pollfd ready {
        master_, POLLIN, 0
      };
      if (poll(&ready, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ended_ = true;  // EIO on Linux
        continue;
      }
      if (buffer[0] == TIOCPKT_DATA) {
        screen.feed(std::string(buffer + 1, static_cast<size_t>(n - 1)));
      } else if ((buffer[0] & TIOCPKT_NOSTOP) != 0) {
        ++raw_modes_;
      }
    }
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  int raw_modes_ = 0;
  bool ended_ = false;
};

/// Rows and cursor of a line of narrow characters at `width` columns, below
/// the dialogue's first empty line, with the cursor after `cursor` of them.
struct Layout {
  std::vector<std::string> rows;
  size_t row;
  size_t column;
};

Layout narrow_layout(const std::string& line, size_t cursor, size_t width) {
  Layout layout{{""}, 1 + cursor / width, cursor % width};
  for (size_t at = 0; at < line.size(); at += width) {
    std::string row = line.substr(at, width);
    row.erase(row.find_last_not_of(' ') + 1);
    layout.rows.push_back(row);
  }
  return layout;
}

const std::vector<uint8_t> kLog = testing::hex("0128F0 00 012800");
const std::vector<uint8_t> kOtherLog = testing::hex("0128F1 00 00 00");

class LineEditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const testing::ScopedLocale utf8("C.UTF-8");
    if (!utf8.available()) GTEST_SKIP() << "no C.UTF-8 locale to run the program in";
  }
  /// Ends the first answer, gives the second, and checks that the log in
  /// `folder`'s file named by the first was converted.
  static void finish(Session& session, const TempFolder& folder) {
    session.type("\r");
    ASSERT_TRUE(session.wait_for_raw_mode(2)) << session.shown();
    session.type("out.bin\r");
    EXPECT_EQ(session.exit_status(), 0) << session.shown();
    EXPECT_EQ(read_file(folder / "out.bin"), convert_log(kLog));
  }
  TempFolder dir;
};

TEST_F(LineEditingTest, EveryByteOfANameIsKept) {
  struct Case {
    const char* lang;
    const char* name;
    const char* shown;
  };
  const Case cases[] = {
      {"C", "caf\xe9.gym", "caf?.gym"},        // Latin-1 in the C locale
      {"C", "caf\xc3\xa9.gym", "caf??.gym"},   // UTF-8 in the C locale: bytes it does not know
      {"C.UTF-8", "caf\xe9.gym", "caf?.gym"},  // Latin-1 in a UTF-8 locale: no character
      {"C.UTF-8", "caf\xc3\xa9.gym", "caf\xc3\xa9.gym"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + ", " + c.shown);
    const TempFolder folder;
    write_file(folder / c.name, kLog);
    write_file(folder / "caf.gym", kOtherLog);  // what dropping the byte would convert
    Session session(folder.path(), 40, c.lang);
    ASSERT_TRUE(session.wait_for_raw_mode(1));
    session.type(c.name);
    finish(session, folder);
    const std::vector<std::string> rows = session.screen.rows();
    ASSERT_GE(rows.size(), 2U) << session.shown();
    EXPECT_EQ(rows[1], std::string("infile ? ") + c.shown);
  }
}

TEST_F(LineEditingTest, WideCharactersTakeTwoColumns) {
  write_file(dir / "漢字漢X字漢字", kLog);
  Session session(dir.path(), 20, "C.UTF-8");
  ASSERT_TRUE(session.wait_for_raw_mode(1));
  session.type("漢字漢字漢字");
  // The sixth does not fit in the last column: it starts the next row.
  ASSERT_TRUE(session.wait_for({"", "infile ? 漢字漢字漢", "字"}, 2, 2)) << session.shown();
  session.type("\x1b[D\x1b[D\x1b[DX");
  ASSERT_TRUE(session.wait_for({"", "infile ? 漢字漢X字漢", "字"}, 1, 16)) << session.shown();
  finish(session, dir);
}

TEST_F(LineEditingTest, AResizedTerminalGetsTheAnswerAtItsNewWidth) {
  struct Case {
    size_t from;
    size_t to;
  };
  const std::string name = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRST";  // 46 characters
  const std::string edited = name.substr(0, 45) + "X" + name.substr(45);
  for (const Case c : {Case{40, 20}, Case{20, 40}, Case{40, 6}}) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to) + " columns");
    const TempFolder folder;
    write_file(folder / edited, kLog);
    Session session(folder.path(), c.from, "C.UTF-8");
    ASSERT_TRUE(session.wait_for_raw_mode(1));
    // Left last: once the screen shows this, what may still come of the draw
    // moves within the cursor's row, so the resize lands where it would
    // after the whole draw.
    session.type(name + "\x1b[D");
    Layout at = narrow_layout("infile ? " + name, 9 + 45, c.from);
    ASSERT_TRUE(session.wait_for(at.rows, at.row, at.column)) << session.shown();
    session.resize(c.to);
    at = narrow_layout("infile ? " + name, 9 + 45, c.to);
    ASSERT_TRUE(session.wait_for(at.rows, at.row, at.column)) << session.shown();
    session.type("X");
    at = narrow_layout("infile ? " + edited, 9 + 46, c.to);
    ASSERT_TRUE(session.wait_for(at.rows, at.row, at.column)) << session.shown();
    finish(session, folder);
  }
}

}  // namespace
}  // namespace convrt
