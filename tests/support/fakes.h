/*
 * Stands in for the program's console, system calls and input file, so that a test can script the
 * answers, inject one failure and look at the result. The console takes its answers from a queue
 * and gathers its output in public strings. The system calls pass through to the real ones, reads
 * and writes in small pieces, except for the one call chosen to fail. The input file ends at its
 * first read and reports the identity it was built with.
 */
#ifndef CONVRT_TESTS_SUPPORT_FAKES_H_
#define CONVRT_TESTS_SUPPORT_FAKES_H_

#include <cerrno>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "driver/console.h"
#include "driver/disk_interface.h"
#include "driver/fatal_error.h"
#include "files/system_calls.h"

namespace convrt::testing {

/// A console that answers from a list and keeps what it was shown, with the
/// line breaks of a piped run.
class ScriptedConsole : public driver::Console {
 public:
  explicit ScriptedConsole(std::deque<std::string> answers) : answers_(std::move(answers)) {}
  void write(std::string_view text) override { shown.append(text); }
  void new_line() override { shown += "\r\n"; }
  // Running out of answers throws instead of returning an empty line, so code that asks once too
  // often ends there. An answer taken is echoed into `shown`: after the prompt "Name? ", the
  // answer "a" leaves "Name? a" and a line break.
  std::string read_line() override {
    if (answers_.empty()) {
      throw driver::FatalError{driver::message::kInputPastEnd, driver::Operation::kConsole};
    }
    std::string answer = answers_.front();
    answers_.pop_front();
    shown += answer + "\r\n";
    return answer;
  }
  [[nodiscard]] bool interactive() const override { return false; }
  void discard_pending() override {}
  void wait_key() override {}
  void note(std::string_view text) override { noted.append(text).append("\r\n"); }
  std::string shown;
  std::string noted;  ///< What went to standard error.

 private:
  std::deque<std::string> answers_;
};

/// The system's calls, reads and writes a few bytes at a time, with the k-th
/// call of one kind failing with `error`.
class FailingCalls : public files::SystemCalls {
 public:
  enum class Target {
    kNone,
    kRead,
    kWrite,
    kOpen,
    kClose,
    kStat,
    kFstat,
    kGetLock,
    kSetLock,
    kFlock,
    kFtruncate,
    kPoll
  };
  FailingCalls(Target target, int k, int error) : target_(target), k_(k), error_(error) {}

  ssize_t read(int fd, void* data, size_t size) override {
    return fails(Target::kRead)
               ? -1
               : files::SystemCalls::read(fd, data, std::min<size_t>(size, kReadChunk));
  }
  ssize_t write(int fd, const void* data, size_t size) override {
    if (fails(Target::kWrite)) {
      return -1;
    }
    // Twelve bytes need at least three calls (5, 5, 2), so with `k` at 2 the failure comes when at
    // most 5 bytes are written.
    const ssize_t n = files::SystemCalls::write(fd, data, std::min<size_t>(size, kWriteChunk));
    written_ += n > 0 ? static_cast<size_t>(n) : 0;
    return n;
  }
  int open(const char* name, int flags, mode_t mode) override {
    return fails(Target::kOpen) ? -1 : files::SystemCalls::open(name, flags, mode);
  }
  int close(int fd) override {
    // Closing for real comes first, so that an injected failure leaks no descriptor and the errno
    // set by `fails` is not overwritten.
    const int result = files::SystemCalls::close(fd);  // the descriptor is gone either way
    return fails(Target::kClose) ? -1 : result;
  }
  int stat(const char* name, struct stat* info) override {
    return fails(Target::kStat) ? -1 : files::SystemCalls::stat(name, info);
  }
  int fstat(int fd, struct stat* info) override {
    return fails(Target::kFstat) ? -1 : files::SystemCalls::fstat(fd, info);
  }
  int get_lock(int fd, struct flock* lock) override {
    return fails(Target::kGetLock) ? -1 : files::SystemCalls::get_lock(fd, lock);
  }
  int set_lock(int fd, struct flock* lock) override {
    return fails(Target::kSetLock) ? -1 : files::SystemCalls::set_lock(fd, lock);
  }
  int flock(int fd, int operation) override {
    return fails(Target::kFlock) ? -1 : files::SystemCalls::flock(fd, operation);
  }
  int ftruncate(int fd, off_t size) override {
    return fails(Target::kFtruncate) ? -1 : files::SystemCalls::ftruncate(fd, size);
  }
  int poll(struct pollfd* fds, nfds_t count, int timeout_ms) override {
    return fails(Target::kPoll) ? -1 : files::SystemCalls::poll(fds, count, timeout_ms);
  }
  // Stays false when fewer than `k` calls of the chosen kind were made, which tells a fault never
  // reached from one that was handled.
  [[nodiscard]] bool failed() const { return failed_; }
  [[nodiscard]] size_t written() const { return written_; }

  static constexpr size_t kReadChunk = 7;
  static constexpr size_t kWriteChunk = 5;

 private:
  // A call of another kind stops at the first comparison and is not counted. The count starts at 1
  // and runs on past `k_`, so the failure happens once: with `k_` at 2, the first call passes, the
  // second fails and the third passes again.
  bool fails(Target target) {
    if (target != target_ || ++calls_ != k_) {
      return false;
    }
    failed_ = true;
    errno = error_;
    return true;
  }
  Target target_;
  int k_;
  int error_;
  int calls_ = 0;
  bool failed_ = false;
  size_t written_ = 0;
};

/// An input file that is no file: its bytes are those of an empty log, its
/// identity whatever the test says.
class FakeInput : public driver::LogFile {
 public:
  explicit FakeInput(std::optional<base::FileIdentity> identity) : identity_(identity) {}
  size_t read(uint8_t* /*data*/, size_t /*capacity*/) override { return 0; }
  void close() override {}
  [[nodiscard]] std::optional<base::FileIdentity> identity() const override { return identity_; }

 private:
  std::optional<base::FileIdentity> identity_;
};

}  // namespace convrt::testing

#endif  // CONVRT_TESTS_SUPPORT_FAKES_H_
