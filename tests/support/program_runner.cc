/*
 * Runs programs as child processes for the tests, gathers what they wrote and how they ended, and
 * looks into /proc to tell what a process is doing. The pipe runs all go through run_binary, which
 * feeds and drains the child in one poll loop and reaps it only after both outputs have ended;
 * run_on_terminal does the like over a single pseudo-terminal. run_in_folder adds a TempFolder
 * around such a run and compares the files before and after. The /proc queries treat a vanished
 * process as an empty answer, not as an error.
 */
#include "support/program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace convrt::testing {

namespace {

/// Writes to a child's standard input without dying when the child has
/// ended early (the write then fails with EPIPE): SIGPIPE is held for this
/// thread alone while it writes, and one the write raised is taken back.
/// The children started meanwhile keep their own signal mask.
ssize_t write_to_child(int fd, const void* data, size_t size) {
  sigset_t pipe_signal;
  sigset_t saved;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  // While blocked, a SIGPIPE stays pending instead of ending the test process.
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &saved);
  const ssize_t n = write(fd, data, size);
  if (n < 0 && errno == EPIPE) {
    const struct timespec at_once {};
    // The zero timeout takes the pending signal without waiting. This must come before the old
    // mask returns, or the signal would be delivered then.
    sigtimedwait(&pipe_signal, nullptr, &at_once);
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  return n;
}
Run run_binary(const char* binary, const std::string& folder, const std::string& input,
               const std::vector<std::string>& args, const std::function<void()>& before_exec,
               const std::function<void(int pid)>& while_running);
}  // namespace

Run run_program(const std::string& folder, const std::string& input, const std::vector<std::string>& args,
                const std::function<void()>& before_exec, const std::function<void(int pid)>& while_running) {
  return run_binary(CONVRT_BINARY, folder, input, args, before_exec, while_running);
}

Run run_program_at(const char* binary, const std::string& folder, const std::string& input,
                   const std::vector<std::string>& args, const std::function<void()>& before_exec,
                   const std::function<void(int pid)>& while_running) {
  return run_binary(binary, folder, input, args, before_exec, while_running);
}

Run run_on_terminal(const char* binary, const std::string& folder, const std::vector<std::string>& args) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) {
    throw std::runtime_error("forkpty");
  }
  if (pid == 0) {
    struct termios raw {};
    tcgetattr(0, &raw);
    // Otherwise the terminal could rewrite the output, such as a line feed into a carriage return
    // and a line feed.
    cfmakeraw(&raw);
    if (tcsetattr(0, TCSANOW, &raw) != 0 || chdir(folder.c_str()) != 0) {
      // _exit leaves out the exit handlers and stream buffers copied from the test process. 125
      // means the setup failed, 127 below that the program could not be started.
      _exit(125);
    }
    for (int fd = 3; fd < 1024; ++fd) {
      close(fd);
    }
    std::vector<char*> argv = {const_cast<char*>(binary)};
    for (const std::string& arg : args) {
      argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execv(binary, argv.data());
    _exit(127);
  }
  Run run;
  for (;;) {
    struct pollfd ready {
      master, POLLIN, 0
    };
    // A guard against a hang, not a wait: the program ends long before.
    if (poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())) <= 0) {
      // Without the kill, the waitpid below could wait for ever on a hung program. The run then
      // reports 128 + 9 = 137.
      kill(pid, SIGKILL);
      break;
    }
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) {
      break;  // EIO once the program and its terminal are gone
    }
    run.out.append(buffer, static_cast<size_t>(n));
  }
  int status = 0;
  // Reaped only after the output is drained: a child blocked on a full terminal buffer would never
  // end.
  waitpid(pid, &status, 0);
  close(master);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

namespace {
Run run_binary(const char* binary, const std::string& folder, const std::string& input,
               const std::vector<std::string>& args, const std::function<void()>& before_exec,
               const std::function<void(int pid)>& while_running) {
  int in_pipe[2];
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
    throw std::runtime_error("pipe");
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // The child must not keep the write end of its own input, or it would never see the end of
    // that input.
    for (const int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      close(fd);
    }
    if (chdir(folder.c_str()) != 0) {
      _exit(125);
    }
    // Whatever the test runner left open is not the program's to see.
    for (int fd = 3; fd < 1024; ++fd) {
      close(fd);
    }
    // Runs after the change of folder and the closing of descriptors, so relative paths start in
    // `folder`, and a descriptor it opens stays open for the program unless marked close-on-exec.
    if (before_exec) {
      before_exec();
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary));
    for (const std::string& arg : args) {
      argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execv(binary, argv.data());
    _exit(127);
  }
  std::thread helper;
  if (while_running) {
    helper = std::thread(while_running, pid);
  }
  // The parent gives up the child's ends: an output reaches its end only when no write end is
  // left, and a write to the input fails with EPIPE only when no reader is left.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // Feed and drain at once, so that neither side can block the other.
  fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
  size_t fed = 0;
  // With nothing to feed, closing at once lets the child read an end of file instead of waiting.
  if (input.empty()) {
    close(in_pipe[1]);
    in_pipe[1] = -1;
  }
  Run run;
  // The loop ends when both outputs are closed, not when the child exits, so a grandchild that
  // inherited them keeps it going.
  int open_outputs = 2;
  while (open_outputs > 0) {
    struct pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_pipe[1], POLLOUT, 0}};
    // A timeout leaves all revents at 0 and merely starts another round. A finished output has
    // descriptor -1, which poll passes over.
    poll(fds, in_pipe[1] >= 0 ? 3 : 2, 10000);
    for (int i = 0; i < 2; ++i) {
      // A hang-up can come while data is still unread, so the stream counts as ended only when
      // read returns 0 or fails.
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP)) != 0) {
        char buffer[4096];
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) {
          close(fds[i].fd);
          (i == 0 ? out_pipe[0] : err_pipe[0]) = -1;
          --open_outputs;
        } else {
          (i == 0 ? run.out : run.err).append(buffer, static_cast<size_t>(n));
        }
      }
    }
    if (in_pipe[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR)) != 0) {
      // The pipe is non-blocking and may take only a part: if 10 of 25 bytes go in, `fed` is 10
      // and the next write offers the other 15. A failed write ends the feeding, as a child may
      // exit without reading everything.
      const ssize_t n = write_to_child(in_pipe[1], input.data() + fed, input.size() - fed);
      if (n > 0) {
        fed += static_cast<size_t>(n);
      }
      if (n < 0 || fed == input.size()) {
        close(in_pipe[1]);
        in_pipe[1] = -1;
      }
    }
  }
  // The child closed both outputs before taking all its input. The end of file lets it finish,
  // where it might otherwise keep the wait below from returning.
  if (in_pipe[1] >= 0) {
    close(in_pipe[1]);
  }
  int status = 0;
  struct rusage usage {};
  // wait4 also gives the resource usage of this one child; Linux counts ru_maxrss in KiB.
  wait4(pid, &status, 0, &usage);
  // The run does not return before `while_running` does, so that function must end by itself.
  if (helper.joinable()) {
    helper.join();
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.peak_memory_kib = usage.ru_maxrss;
  return run;
}
}  // namespace

TempFolder::TempFolder() {
  // mkdtemp writes the chosen name over the X's, so it needs a string it may change.
  std::string pattern = (std::filesystem::temp_directory_path() / "convrt-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp");
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // A test may have taken away the owner's rights to the folder, without which its contents could
  // not be removed. The error codes keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::vector<uint8_t> read_file(const std::string& path) {
  // In blocks: a byte at a time is slow for the large files of some tests.
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes;
  constexpr size_t kBlock = 1 << 16;
  // A file that cannot be opened gives an empty result, just as an empty file does.
  while (in) {
    const size_t have = bytes.size();
    bytes.resize(have + kBlock);
    in.read(reinterpret_cast<char*>(bytes.data() + have), kBlock);
    // Cuts the block to what was read. For 70000 bytes the first round reads 65536 and the second
    // 4464, which also sets the end-of-file state that stops the loop.
    bytes.resize(have + static_cast<size_t>(in.gcount()));
  }
  return bytes;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

FolderRun run_in_folder(const char* binary, const std::map<std::string, std::vector<uint8_t>>& given,
                        const std::vector<std::string>& args, const std::string& input) {
  namespace fs = std::filesystem;
  const TempFolder dir;
  for (const auto& [name, bytes] : given) {
    fs::create_directories(fs::path(dir / name).parent_path());
    write_file(dir / name, bytes);
  }
  FolderRun outcome{run_program_at(binary, dir.path(), input, args), {}, {}};
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    if (entry.is_regular_file()) {
      const std::string name = fs::relative(entry.path(), dir.path()).string();
      std::vector<uint8_t> bytes = read_file(entry.path());
      const auto before = given.find(name);
      // A given file rewritten with the same bytes does not count as made, and one the run deleted
      // shows only by its absence from `files`.
      if (before == given.end() || before->second != bytes) {
        outcome.made[name] = bytes;
      }
      // Moved last, since `made` needs its copy first.
      outcome.files[name] = std::move(bytes);
    }
  }
  return outcome;
}

bool exists(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so a dangling symbolic link exists too.
  return lstat(path.c_str(), &info) == 0;
}

bool eventually(const std::function<bool()>& state) {
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  while (!state()) {
    if (std::chrono::steady_clock::now() > give_up) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

namespace {
/// A file of /proc/PID/, read with read(2): once the process has gone, a
/// read fails, which the file streams would throw as an exception. Empty
/// then.
std::string process_file(const std::string& pid, const char* name) {
  std::string text;
  const int fd = open(("/proc/" + pid + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return text;
  }
  char buffer[1024];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  // A read that fails midway drops the part already read, so callers never parse half a file.
  return n < 0 ? std::string() : text;
}
}  // namespace

bool blocked_in(int pid, std::initializer_list<long> calls) {
  // "running" while it runs; else the number of the call it sleeps in, or -1
  // outside any call.
  std::istringstream in(process_file(std::to_string(pid), "syscall"));
  long call = -1;
  // Both "running" and the empty text of a vanished process fail to parse as a number, and so give
  // false.
  return static_cast<bool>(in >> call) && std::find(calls.begin(), calls.end(), call) != calls.end();
}

namespace {
/// What /proc/PID/stat says of a process: its name, its state letter and its
/// parent; `state` is 0 when the process is gone.
struct ProcessStat {
  std::string name;
  char state = 0;
  int parent = 0;
};

ProcessStat process_stat(const std::string& pid) {
  const std::string line = process_file(pid, "stat");
  // The name stands in parentheses and may hold any character, ')' too.
  const size_t open = line.find('(');
  // The last ')' ends the name, as the fields after it hold none: "12 (a) b) S 1" gives the name
  // "a) b", state S and parent 1.
  const size_t close = line.rfind(')');
  ProcessStat stat;
  if (open == std::string::npos || close == std::string::npos || close < open) {
    return stat;
  }
  stat.name = line.substr(open + 1, close - open - 1);
  std::istringstream rest(line.substr(close + 1));
  rest >> stat.state >> stat.parent;
  return stat;
}
}  // namespace

char process_state(int pid) { return process_stat(std::to_string(pid)).state; }

bool ended(int pid) {
  const char state = process_state(pid);
  return state == 0 || state == 'Z' || state == 'X';
}

std::vector<int> children_named(int pid, const std::string& name) {
  std::vector<int> found;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string id = entry.path().filename().string();
    // Only the all-digit entries of /proc are processes.
    if (id.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const ProcessStat stat = process_stat(id);
    // The kernel cuts this name to 15 characters, so a longer `name` finds nothing.
    if (stat.parent == pid && stat.name == name && stat.state != 'Z') {
      found.push_back(std::stoi(id));
    }
  }
  return found;
}

std::string piped_transcript(const std::string& in, const std::string& out) {
  return "\r\ninfile ? " + in + "\r\noutfile ? " + out + "\r\n\r\nOpening files...\r\nConverting...\r\n\r\n";
}

}  // namespace convrt::testing
