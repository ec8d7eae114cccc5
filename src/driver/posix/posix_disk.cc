#include "driver/posix/posix_disk.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "base/path.h"
#include "driver/fatal_error.h"
#include "driver/posix/interrupt.h"
#include "files/output_lock.h"

namespace convrt::driver::posix {

namespace {

using files::SystemCalls;

bool folder_exists(SystemCalls& calls, const std::string& name) {
  const std::string folder = base::folder_of(name);
  struct stat info {};
  return calls.stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

[[noreturn]] void fail_open(SystemCalls& calls, Operation operation, const std::string& name, int error) {
  std::string_view text = message::kPathFileAccessError;
  switch (error) {
    case ENOENT:
      text = operation == Operation::kOpenInput && folder_exists(calls, name) ? message::kFileNotFound
                                                                              : message::kPathNotFound;
      break;
    case ENOTDIR:
      text = message::kPathNotFound;
      break;
    case ENAMETOOLONG:
      text = message::kBadFileName;
      break;
    case EMFILE:
    case ENFILE:
    case ENOSPC:  // no room for a new directory entry
    case EDQUOT:
      text = message::kTooManyFiles;
      break;
    case EAGAIN:  // a mandatory lock
      text = message::kPermissionDenied;
      break;
    default:
      break;
  }
  throw FatalError{text, operation, error};
}

/// Opens `name`, as long as the open takes (a FIFO waits for its other end),
/// unless one of the signals arrives.
int open_file(SystemCalls& calls, const std::string& name, int flags) {
  for (;;) {
    const int fd = calls.open(name.c_str(), flags | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EINTR) {
      return fd;
    }
    check_interrupted();
  }
}

/// The message of a failure to store bytes: no room (a full disk, a quota,
/// a file-size limit), or any other.
std::string_view storing_failure(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG ? message::kDiskFull
                                                              : message::kPathFileAccessError;
}

/// An open file descriptor, closed through the seam.
class PosixFile {
 public:
  PosixFile(SystemCalls& calls, int fd) : calls_(calls), fd_(fd) {}
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;
  ~PosixFile() {
    if (fd_ >= 0) {
      calls_.close(fd_);
    }
  }
  void close() {
    if (fd_ < 0) {
      return;
    }
    const int fd = fd_;
    fd_ = -1;
    if (calls_.close(fd) != 0 && errno != EINTR) {
      throw FatalError{storing_failure(errno), Operation::kClose, errno};
    }
  }
  /// Gives up ownership without closing.
  void release() { fd_ = -1; }
  [[nodiscard]] int fd() const { return fd_; }
  SystemCalls& calls() { return calls_; }

 private:
  SystemCalls& calls_;
  int fd_;
};

/// Waits until a descriptor opened without blocking is ready.
void wait_ready(SystemCalls& calls, int fd, short events) {
  struct pollfd ready {
    fd, events, 0
  };
  calls.poll(&ready, 1, -1);
}

class PosixInput : public LogFile {
 public:
  PosixInput(SystemCalls& calls, int fd, base::FileIdentity identity)
      : file_(calls, fd), identity_(identity) {}
  size_t read(uint8_t* data, size_t capacity) override {
    for (;;) {
      check_interrupted();
      const ssize_t n = file_.calls().read(file_.fd(), data, capacity);
      if (n >= 0) {
        return static_cast<size_t>(n);
      }
      if (errno == EAGAIN) {
        wait_ready(file_.calls(), file_.fd(), POLLIN);
      } else if (errno != EINTR) {
        throw FatalError{message::kPathFileAccessError, Operation::kRead, errno};
      }
    }
  }
  void close() override { file_.close(); }
  [[nodiscard]] std::optional<base::FileIdentity> identity() const override { return identity_; }

 private:
  PosixFile file_;
  base::FileIdentity identity_;
};

class PosixOutput : public OutputFile {
 public:
  PosixOutput(SystemCalls& calls, int fd) : file_(calls, fd) {}
  void write(const uint8_t* data, size_t size) override {
    if (!blocking_) {
      write_available(data, size);
      return;
    }
    while (size > 0) {
      // A signal ends the wait for a stalled reader, whether the write it
      // interrupted failed or took part of the bytes; the rest is kept for
      // the last write that `stop_blocking` makes.
      if (interrupted()) {
        unwritten_.assign(data, data + size);
        throw Interrupted{};
      }
      const ssize_t n = file_.calls().write(file_.fd(), data, size);
      if (n >= 0) {
        data += n;
        size -= static_cast<size_t>(n);
      } else if (errno == EAGAIN) {
        wait_ready(file_.calls(), file_.fd(), POLLOUT);
      } else if (errno != EINTR) {
        throw FatalError{storing_failure(errno), Operation::kWrite, errno};
      }
    }
  }
  void stop_blocking() override {
    blocking_ = false;
    const std::vector<uint8_t> rest = std::move(unwritten_);
    unwritten_.clear();
    write_available(rest.data(), rest.size());
  }
  void close() override { file_.close(); }

 private:
  /// Writes what the file takes without waiting, in pieces small enough that a
  /// pipe ready for writing takes each whole, and drops the rest. Failures are
  /// dropped too: this is the last write, after a signal.
  void write_available(const uint8_t* data, size_t size) {
    if (abandoned_) {
      return;
    }
    while (size > 0) {
      struct pollfd ready {
        file_.fd(), POLLOUT, 0
      };
      if (file_.calls().poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) {
        break;
      }
      const ssize_t n = file_.calls().write(file_.fd(), data, std::min<size_t>(size, PIPE_BUF));
      if (n <= 0) {
        break;
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
    abandoned_ = size > 0;  // a later byte must not follow a gap
  }

  PosixFile file_;
  bool blocking_ = true;
  bool abandoned_ = false;
  std::vector<uint8_t> unwritten_;
};

}  // namespace

std::unique_ptr<LogFile> PosixDisk::open_input(const std::string& name) {
  const int fd = open_file(calls_, name, O_RDONLY);
  if (fd < 0) {
    fail_open(calls_, Operation::kOpenInput, name, errno);
  }
  PosixFile guard(calls_, fd);
  struct stat info {};
  if (calls_.fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    throw FatalError{message::kPathFileAccessError, Operation::kOpenInput,
                     S_ISDIR(info.st_mode) ? EISDIR : errno};
  }
  if (S_ISREG(info.st_mode) && files::write_locked_by_another(calls_, fd)) {
    throw FatalError{message::kPermissionDenied, Operation::kOpenInput, EACCES};
  }
  auto input = std::make_unique<PosixInput>(calls_, fd, base::identity_of(info));
  guard.release();
  return input;
}

std::unique_ptr<OutputFile> PosixDisk::open_output(const std::string& name, const LogFile& input) {
  const std::optional<base::FileIdentity> log = input.identity();
  struct stat info {};
  // Checked before the open as well as after it, so that not even the open
  // can touch the log (a FIFO, say).
  if (calls_.stat(name.c_str(), &info) == 0 && log == base::identity_of(info)) {
    throw FatalError{message::kSameFile, Operation::kOpenOutput, EEXIST};
  }
  const int fd = open_file(calls_, name, O_WRONLY | O_CREAT);
  if (fd < 0) {
    fail_open(calls_, Operation::kOpenOutput, name, errno);
  }
  PosixFile guard(calls_, fd);
  if (calls_.fstat(fd, &info) != 0) {
    throw FatalError{message::kPathFileAccessError, Operation::kOpenOutput, errno};
  }
  if (log == base::identity_of(info)) {
    throw FatalError{message::kSameFile, Operation::kOpenOutput, EEXIST};
  }
  if (S_ISREG(info.st_mode)) {
    if (!files::lock_for_writing(calls_, fd)) {
      throw FatalError{message::kPermissionDenied, Operation::kOpenOutput, EACCES};
    }
    // An older, longer file must keep none of its bytes.
    if (calls_.ftruncate(fd, 0) != 0) {
      throw FatalError{message::kPathFileAccessError, Operation::kOpenOutput, errno};
    }
  }
  auto output = std::make_unique<PosixOutput>(calls_, fd);
  guard.release();
  return output;
}

}  // namespace convrt::driver::posix
