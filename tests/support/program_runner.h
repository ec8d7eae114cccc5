#ifndef CONVRT_TESTS_SUPPORT_PROGRAM_RUNNER_H_
#define CONVRT_TESTS_SUPPORT_PROGRAM_RUNNER_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace convrt::testing {

/// What a run of the real program left behind.
struct Run {
  std::string out;
  std::string err;
  int status = -1;           ///< The exit status, or 128 + the signal that ended it.
  long peak_memory_kib = 0;  ///< The most memory the program held at once (its resident set).
};

/// Runs the converter in `folder` with `input` as its standard input (a pipe),
/// stdout and stderr captured. `before_exec`, when given, runs in the child
/// before the program starts; `while_running` runs on a thread of its own
/// with the child's pid.
Run run_program(const std::string& folder, const std::string& input,
                const std::vector<std::string>& args = {}, const std::function<void()>& before_exec = {},
                const std::function<void(int pid)>& while_running = {});

/// Runs another program the same way.
Run run_program_at(const char* binary, const std::string& folder, const std::string& input,
                   const std::vector<std::string>& args, const std::function<void()>& before_exec = {},
                   const std::function<void(int pid)>& while_running = {});

/// Runs `binary` in `folder` with a new pseudo-terminal as its standard
/// input, output and error, set raw so that bytes pass as written: `out` is
/// all it wrote there, `err` stays empty. Nothing is typed, so the program
/// must not wait for its input.
Run run_on_terminal(const char* binary, const std::string& folder, const std::vector<std::string>& args);

/// A fresh folder under the system's temporary folder, removed at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::vector<uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
bool exists(const std::string& path);

/// A run of a program in a fresh folder, and the files it left there.
struct FolderRun {
  Run run;
  /// Every file in the folder afterwards, by its name within the folder.
  std::map<std::string, std::vector<uint8_t>> files;
  /// Those of `files` the run made or changed.
  std::map<std::string, std::vector<uint8_t>> made;
};

/// Runs `binary` with `args` and `input` in a fresh folder that holds the
/// `given` files (names may have folders, which are made).
FolderRun run_in_folder(const char* binary, const std::map<std::string, std::vector<uint8_t>>& given,
                        const std::vector<std::string>& args, const std::string& input = "");

/// How long a wait for a state may last before the test gives up: far beyond
/// any wait on a busy machine, there only so that a broken program fails the
/// test instead of hanging the suite.
inline constexpr std::chrono::seconds kPatience{60};

/// Checks `state` again and again until it holds; false if it still does not
/// after `kPatience`.
bool eventually(const std::function<bool()>& state);

/// Is process `pid` asleep inside one of the system calls `calls` (numbers
/// from <sys/syscall.h>)? Once it is, a signal sent to it cannot fall
/// between its last look at the signal flag and the call.
bool blocked_in(int pid, std::initializer_list<long> calls);

/// The state letter of process `pid` in /proc/PID/stat: R, S, T (stopped),
/// Z (ended, not yet waited for)...; 0 once it is gone.
char process_state(int pid);

/// Has process `pid` ended: a zombie not yet waited for, or gone?
bool ended(int pid);

/// The running processes whose parent is `pid`, and whose command name is
/// `name`.
std::vector<int> children_named(int pid, const std::string& name);

/// The transcript of a piped run that converts `in` to `out`.
std::string piped_transcript(const std::string& in, const std::string& out);

}  // namespace convrt::testing

#endif  // CONVRT_TESTS_SUPPORT_PROGRAM_RUNNER_H_
